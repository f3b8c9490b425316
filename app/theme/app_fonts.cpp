/*
 * Defines the named text styles and registers the font files they depend on. Each style is built
 * afresh by one of two helpers that fix the family. A style only names its family and does not
 * load it, so ensureLoaded has to run before text is drawn, and after the Qt GUI application
 * exists, because it uses QFontDatabase.
 */
#include "app/theme/app_fonts.h"

#include <QDir>
#include <QFontDatabase>

namespace quorvel {

namespace {
// The last two members stay at false and nullopt; a style that needs something else changes its
// own copy, as priceOriginal does.
TextStyle inter(int size, int weight, double height, double spacing)
{
    return TextStyle{QStringLiteral("Inter"), size, weight, height, spacing, false, std::nullopt};
}
TextStyle roboto(int size, int weight, double height, double spacing)
{
    return TextStyle{QStringLiteral("Roboto"), size, weight, height, spacing, false, std::nullopt};
}

// entryList returns bare file names, so the folder is joined on again. A missing folder gives an
// empty list and registers nothing, and a file Qt cannot load is passed over.
void registerFolder(const QString &folder, const QStringList &patterns)
{
    const QDir dir(folder);
    for (const QString &file : dir.entryList(patterns, QDir::Files))
        QFontDatabase::addApplicationFont(dir.filePath(file));
}
}  // namespace

void AppFonts::ensureLoaded()
{
    // One attempt per process: the flag is set before the work, so fonts installed later are not
    // picked up by another call.
    static bool done = false;
    if (done)
        return;
    done = true;
    // Read once, before anything is registered. That is enough because each check below concerns a
    // different family.
    const QStringList families = QFontDatabase::families();
    if (!families.contains(QStringLiteral("Inter")))
        registerFolder(QStringLiteral("/usr/share/fonts/opentype/inter"), {QStringLiteral("Inter-*.otf")});
    if (!families.contains(QStringLiteral("Roboto")))
        registerFolder(QStringLiteral("/usr/share/fonts/truetype/roboto/unhinted/RobotoTTF"),
                       {QStringLiteral("Roboto-*.ttf")});
    // The icon font is a single file, so it is added by its full path instead of a folder pattern.
    if (!families.contains(QStringLiteral("Material Icons")))
        QFontDatabase::addApplicationFont(QStringLiteral(
            "/usr/share/fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf"));
}

// Arguments are size, weight, height and spacing. The three largest headings tighten the letters
// with negative spacing; the smaller ones use none.
TextStyle AppFonts::heading1() { return inter(32, 700, 1.2, -0.5); }
TextStyle AppFonts::heading2() { return inter(28, 700, 1.3, -0.3); }
TextStyle AppFonts::heading3() { return inter(24, 700, 1.3, -0.2); }
TextStyle AppFonts::heading4() { return inter(20, 600, 1.4, 0); }
TextStyle AppFonts::heading5() { return inter(18, 600, 1.4, 0); }
TextStyle AppFonts::heading6() { return inter(16, 600, 1.4, 0); }
TextStyle AppFonts::bodyLarge() { return inter(16, 400, 1.6, 0.1); }
TextStyle AppFonts::bodyMedium() { return inter(14, 400, 1.5, 0.1); }
TextStyle AppFonts::bodySmall() { return inter(12, 400, 1.4, 0.1); }
TextStyle AppFonts::labelLarge() { return inter(14, 500, 1.4, 0.1); }
TextStyle AppFonts::labelMedium() { return inter(12, 500, 1.4, 0.1); }
TextStyle AppFonts::button() { return inter(16, 600, 1.2, 0.1); }
TextStyle AppFonts::buttonSmall() { return inter(14, 600, 1.2, 0.1); }
TextStyle AppFonts::overline() { return inter(10, 500, 1.3, 0.5); }
TextStyle AppFonts::inputLabel() { return inter(12, 600, 1.4, 0.1); }
TextStyle AppFonts::inputText() { return inter(16, 500, 1.4, 0.1); }
TextStyle AppFonts::menuItemName() { return inter(16, 600, 1.3, 0); }
TextStyle AppFonts::restaurantTitle() { return inter(28, 700, 1.2, 0.5); }
TextStyle AppFonts::restaurantSubtitle() { return inter(14, 400, 1.4, 0.1); }
TextStyle AppFonts::otpText() { return inter(20, 700, 1.2, 0.5); }
TextStyle AppFonts::price() { return roboto(18, 700, 1.2, 0.2); }
// Differs from price only in its height, 1.1 instead of 1.2.
TextStyle AppFonts::cardPrice() { return roboto(18, 700, 1.1, 0.2); }
TextStyle AppFonts::priceLarge() { return roboto(24, 800, 1.1, 0.3); }
TextStyle AppFonts::priceOriginal()
{
    // The helper has no strike-out parameter, so the flag is set on the returned copy.
    TextStyle s = roboto(16, 500, 1.2, 0.1);
    s.strikeOut = true;
    return s;
}
TextStyle AppFonts::currencySymbol() { return roboto(16, 600, 1.2, 0.1); }
TextStyle AppFonts::currencySymbolLarge() { return roboto(20, 700, 1.1, 0.2); }
TextStyle AppFonts::currencySymbolSmall() { return roboto(12, 600, 1.2, 0.1); }

}  // namespace quorvel
