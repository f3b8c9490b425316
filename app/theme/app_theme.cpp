/*
 * Builds the palette and style sheet of one brightness from the colours AppColors holds at that
 * moment, and puts a built theme on the running application. Building changes no shared state:
 * build picks the primary colour and hands it to both helpers, so palette and sheet agree. apply
 * is the step with effects. It records the brightness, then sets style, palette, font and style
 * sheet in that order, and last emits themeApplied so that text styles and theme followers
 * recolour their widgets against the finished theme.
 */
#include "app/theme/app_theme.h"

#include "app/theme/app_colors.h"
#include "app/theme/app_fonts.h"
#include "app/theme/theme_notifier.h"

#include <QApplication>
#include <QStyle>
#include <QStyleFactory>

// Resources of a static library must be registered explicitly.
static void initThemeImageResources()
{
    // The macro declares a generated function where it expands, so it cannot be used inside a
    // namespace: within quorvel the name would not resolve at link time. That is why this helper
    // stands above the namespace.
    Q_INIT_RESOURCE(theme_images);
}

namespace quorvel {

namespace {
// Light until the first apply, which is the only writer. There is no lock, so it belongs to the
// GUI thread like the rest of the theme code.
Brightness g_brightness = Brightness::Light;

// Alpha is written with three decimals and a point whatever the locale, since QString::number
// ignores it. Opaque 0xFFE0E0E0 gives "rgba(224, 224, 224, 1.000)".
QString rgba(const QColor &c)
{
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(c.red())
        .arg(c.green())
        .arg(c.blue())
        .arg(QString::number(c.alphaF(), 'f', 3));
}

QString at(const QColor &c, double opacity)
{
    return rgba(AppColors::withOpacity(c, opacity));
}

// Placeholders are filled from the lowest number up, so chained arg calls must follow the
// numbering: in the outlined block the colour takes each %1, the radius %2, and the last call with
// four strings %3 to %6. A new placeholder needs its argument at the matching place.
QString styleSheetFor(Brightness b, const QColor &primary)
{
    const bool dark = b == Brightness::Dark;
    // The brightness is passed along explicitly because a theme can be built while another one is
    // still in force.
    const QColor text = AppColors::getTextPrimaryColor(b);
    const QColor textSecondary = AppColors::getTextSecondaryColor(b);
    const QColor surface = AppColors::getSurfaceColor(b);
    const QColor background = AppColors::getBackgroundColor(b);
    // fromRgba reads 0xAARRGGBB and keeps the alpha byte, so 0xFF6A6A6A is an opaque grey of 106,
    // 106, 106.
    const QColor fieldBorder = QColor::fromRgba(dark ? 0xFF6A6A6A : 0xFFE0E0E0);
    const QColor iconColor = dark ? QColor(Qt::white) : QColor::fromRgba(0xFF1A1A1A);
    const QColor iconDisabled = QColor::fromRgba(dark ? 0xFF6A6A6A : 0xFFE0E0E0);
    // Replaces the 8px radius of the general QPushButton rule, so outlined buttons are rounder
    // than filled ones in the light theme and equal to them in the dark one.
    const int outlinedRadius = dark ? 8 : 12;
    // Shadows of the elevated buttons take the organization colour in both themes.
    const QColor shadowBase = AppColors::primary();
    // Used for fields whose "error" property is true. That rule weighs the same as the :focus rule
    // and comes after it, so the error border stays while the field has focus.
    const QColor error = AppColors::error();

    // Order matters in this string. A property selector such as [chip="true"] and a state such as
    // :hover weigh the same, and of equal rules the later one wins. The general QPushButton rules
    // therefore come first: a chip under the mouse keeps its transparent background only because
    // its rule follows QPushButton:hover. Likewise [highlighted="true"] must follow
    // [dashboardCard="true"] for its tint to show.
    QString s;
    s += QStringLiteral("QWidget#pageBackground, QStackedWidget#routeStack { background: %1; }\n").arg(rgba(background));
    // Elevated (default) buttons.
    s += QStringLiteral(
             "QPushButton { background: %1; color: white; border: none; border-radius: 8px;"
             " padding: 10px 18px; font-family: 'Inter'; font-size: 16px; font-weight: 600; }\n"
             "QPushButton:hover { background: %2; border-bottom: 2px solid %4; }\n"
             "QPushButton:pressed { background: %3; }\n"
             "QPushButton:disabled { background: %5; color: %6; }\n")
             .arg(rgba(primary), at(primary, 0.98), at(primary, 0.95), at(shadowBase, dark ? 0.45 : 0.35),
                  at(textSecondary, 0.25), rgba(textSecondary));
    // Outlined buttons.
    s += QStringLiteral(
             "QPushButton[kind=\"outlined\"] { background: transparent; color: %1; border: 1.5px solid %1;"
             " border-radius: %2px; }\n"
             "QPushButton[kind=\"outlined\"]:hover { border: 2px solid %1; background: %3; }\n"
             "QPushButton[kind=\"outlined\"]:pressed { background: %4; }\n"
             "QPushButton[kind=\"outlined\"]:disabled { color: %5; border: 1.5px solid %6; background: transparent; }\n")
             .arg(rgba(primary))
             .arg(outlinedRadius)
             .arg(at(primary, 0.06), at(primary, 0.10), at(text, 0.38), at(text, 0.12));
    // Text buttons.
    s += QStringLiteral(
             "QPushButton[kind=\"text\"] { background: transparent; color: %1; border: none; }\n"
             "QPushButton[kind=\"text\"]:hover { background: %2; }\n"
             "QPushButton[kind=\"text\"]:pressed { background: %3; }\n")
             .arg(rgba(primary), at(primary, 0.06), at(primary, 0.10));
    // Icon buttons.
    s += QStringLiteral(
             "QToolButton { background: transparent; color: %1; border: none; border-radius: 8px; padding: 4px; }\n"
             "QToolButton:hover { background: %2; }\n"
             "QToolButton:pressed { background: %3; }\n"
             "QToolButton:disabled { color: %4; }\n")
             .arg(rgba(iconColor), at(primary, dark ? 0.10 : 0.08), at(primary, dark ? 0.14 : 0.12),
                  rgba(iconDisabled));
    // Text fields.
    s += QStringLiteral(
             "QLineEdit, QTextEdit, QPlainTextEdit, QComboBox, QSpinBox, QDoubleSpinBox {"
             " background: %1; color: %2; border: 1px solid %3; border-radius: 8px; padding: 8px;"
             " selection-background-color: %4; }\n"
             "QLineEdit:focus, QTextEdit:focus, QPlainTextEdit:focus, QComboBox:focus, QSpinBox:focus,"
             " QDoubleSpinBox:focus { border: 2px solid %5; }\n"
             "QLineEdit[error=\"true\"] { border: 1px solid %6; }\n"
             // Without its own rule the drop-down part keeps the platform's sunken frame, a dark
             // corner that does not belong to the rounded field.
             "QComboBox::drop-down { subcontrol-origin: padding; subcontrol-position: center right;"
             " width: 20px; border: none; background: transparent; }\n"
             "QComboBox::down-arrow { image: url(%7); width: 12px; height: 12px; }\n")
             .arg(rgba(surface), rgba(text), rgba(fieldBorder), at(primary, 0.35), rgba(primary), rgba(error),
                  dark ? QStringLiteral(":/theme/combo_arrow_dark.png") : QStringLiteral(":/theme/combo_arrow_light.png"));
    // Cards.
    s += QStringLiteral("QFrame[card=\"true\"] { background: %1; border-radius: 12px; border: 1px solid %2; margin: 4px; }\n")
             .arg(rgba(surface), dark ? at(QColor(Qt::black), 0.30) : at(QColor::fromRgba(0xFFE0E0E0), 0.30));
    // Tinted bands (primary at 8 %) and the selected chips of the report screens.
    s += QStringLiteral("QFrame[tint=\"true\"] { background: %1; border-radius: 8px; border: none; }\n"
                        "QPushButton[chip=\"true\"] { background: transparent; color: %2; border: 1px solid %3;"
                        " border-radius: 8px; padding: 6px 12px; }\n"
                        "QPushButton[chip=\"true\"]:checked { background: %4; color: %5; border: 1px solid %5;"
                        " font-weight: 600; }\n")
             .arg(at(primary, 0.08), rgba(text), rgba(fieldBorder), at(primary, 0.12), rgba(primary));
    // Floating add buttons.
    s += QStringLiteral("QPushButton[fab=\"true\"] { background: %1; border: none; border-radius: 28px; }\n"
                        "QPushButton[fab=\"true\"]:hover { background: %2; }\n")
             .arg(rgba(primary), rgba(primary.darker(110)));
    // Tappable cards of the home tab; the highlighted one carries the primary tint.
    s += QStringLiteral(
             "QPushButton[dashboardCard=\"true\"] { background: %1; border-radius: 12px; border: 1px solid %2; text-align: left; }\n"
             "QPushButton[dashboardCard=\"true\"]:hover { border: 1px solid %3; }\n"
             "QPushButton[dashboardCard=\"true\"][flat=\"true\"] { background: transparent; border: none; }\n"
             "QPushButton[highlighted=\"true\"] { background: %4; border: 1px solid %3; }\n"
             "QLabel#aiBadge { background: %5; color: white; border-radius: 6px; padding: 1px 6px; font-size: 10px; font-weight: 700; }\n")
             .arg(rgba(surface), dark ? at(QColor(Qt::black), 0.30) : at(QColor::fromRgba(0xFFE0E0E0), 0.60), at(primary, 0.5),
                  at(primary, 0.10), rgba(primary));
    // Dialog panels drawn by screens, and buttons that are only an icon.
    s += QStringLiteral(
             "QWidget#addTableDialog, QWidget#billDetailsDialog { background: %1; border-radius: 16px; }\n"
             "QPushButton[iconButton=\"true\"] { background: transparent; border: none; padding: 4px; }\n"
             "QPushButton[iconButton=\"true\"]:hover { background: %2; border-radius: 8px; }\n")
             .arg(rgba(surface), at(primary, 0.12));
    // App bar: readable title in both themes.
    s += QStringLiteral(
             "QWidget#appBar { background: %1; }\n"
             "QLabel#appBarTitle { color: %2; font-family: 'Inter'; font-size: 20px; font-weight: 600; }\n")
             .arg(rgba(dark ? QColor::fromRgba(0xFF1A1A1A) : QColor(Qt::white)), rgba(text));
    s += QStringLiteral("QToolTip { background: %1; color: %2; border: 1px solid %3; }\n")
             .arg(rgba(surface), rgba(text), rgba(fieldBorder));
    // Leaves the surface behind a scroll area visible and removes the frame the style would draw
    // around it.
    s += QStringLiteral("QScrollArea { background: transparent; border: none; }\n");
    // Orders: the order-type filter (selected: filled) and the details page.
    s += QStringLiteral(
             "QPushButton#orderTypeButton { background: %1; color: %2; font-weight: normal; }\n"
             "QPushButton#orderTypeButton:checked { background: %3; color: white; font-weight: bold; }\n"
             "QFrame#detailsSection { background: %4; border-radius: 12px; }\n"
             "QLabel#detailsHeading { color: %2; font-size: 16px; font-weight: bold; }\n"
             "QLabel#detailsTitle { color: %2; font-size: 20px; font-weight: 600; }\n")
             .arg(at(textSecondary, 0.12), rgba(text), rgba(primary), rgba(surface));
    return s;
}

// Serves what the style sheet does not reach, such as code that paints from the palette. Roles not
// set here stay as a default QPalette has them.
QPalette paletteFor(Brightness b, const QColor &primary)
{
    const bool dark = b == Brightness::Dark;
    QPalette p;
    const QColor text = AppColors::getTextPrimaryColor(b);
    const QColor surface = AppColors::getSurfaceColor(b);
    const QColor background = AppColors::getBackgroundColor(b);
    // Each group gets the same colours, so a window losing focus does not change its look.
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        p.setColor(group, QPalette::Window, background);
        p.setColor(group, QPalette::WindowText, text);
        p.setColor(group, QPalette::Base, surface);
        p.setColor(group, QPalette::AlternateBase, AppColors::getSurfaceVariantColor(b));
        p.setColor(group, QPalette::Text, text);
        p.setColor(group, QPalette::Button, surface);
        p.setColor(group, QPalette::ButtonText, text);
        p.setColor(group, QPalette::Highlight, primary);
        p.setColor(group, QPalette::HighlightedText, Qt::white);
        p.setColor(group, QPalette::ToolTipBase, surface);
        p.setColor(group, QPalette::ToolTipText, text);
        p.setColor(group, QPalette::PlaceholderText, QColor::fromRgba(0xFF808080));
        p.setColor(group, QPalette::Link, primary);
        // Contrasts with the normal text: black in the dark theme, where text is white, and white
        // in the light one.
        p.setColor(group, QPalette::BrightText, dark ? QColor(Qt::black) : QColor(Qt::white));
    }
    // Must follow the loop, which has just given the Disabled group the full text colour; set
    // earlier, these two would be overwritten.
    p.setColor(QPalette::Disabled, QPalette::WindowText, AppColors::getTextTertiaryColor(b));
    p.setColor(QPalette::Disabled, QPalette::Text, AppColors::getTextTertiaryColor(b));
    return p;
}
}  // namespace

ThemeData AppTheme::build(Brightness b)
{
    ThemeData t;
    t.brightness = b;
    // Set first, because the next two lines read it. The dark theme takes the lighter variant.
    t.primary = b == Brightness::Dark ? AppColors::primaryLight() : AppColors::primary();
    t.palette = paletteFor(b, t.primary);
    t.styleSheet = styleSheetFor(b, t.primary);
    return t;
}

ThemeData AppTheme::lightTheme() { return build(Brightness::Light); }
ThemeData AppTheme::darkTheme() { return build(Brightness::Dark); }

// The desktop's preference counts only in System mode: Light with systemPrefersDark true still
// gives Light, while System with true gives Dark.
Brightness AppTheme::resolve(ThemeMode mode, bool systemPrefersDark)
{
    switch (mode) {
    case ThemeMode::Light:
        return Brightness::Light;
    case ThemeMode::Dark:
        return Brightness::Dark;
    case ThemeMode::System:
        // Leaves the switch for the desktop's preference below; a value outside the enum would end
        // up there too.
        break;
    }
    return systemPrefersDark ? Brightness::Dark : Brightness::Light;
}

void AppTheme::apply(const ThemeData &theme)
{
    // Recorded before the steps below, since setting the palette and style sheet sends change
    // events to widgets at once, and handlers that ask for the brightness must get the new one.
    g_brightness = theme.brightness;
    AppFonts::ensureLoaded();
    // Without an application object only the brightness and the font loading take effect, and
    // themeApplied is not emitted.
    if (!qApp)
        return;
    // A function-local static runs its initializer once, on the first call that gets past the
    // check above. The comma expression turns the void call into a value to store. It has to
    // precede the style sheet, whose combo box arrows are loaded from these resources.
    static const bool resourcesRegistered = (initThemeImageResources(), true);
    Q_UNUSED(resourcesRegistered);
    if (qApp->style()->name() != QLatin1String("fusion")) {
        // create returns null when the style is not available, and then the current style stays.
        // setStyle takes ownership of the new object.
        if (QStyle *fusion = QStyleFactory::create(QStringLiteral("Fusion")))
            QApplication::setStyle(fusion);
    }
    // Comes after the style, because switching styles can bring back the style's own palette.
    QApplication::setPalette(theme.palette);
    QFont f = AppFonts::bodyMedium().font();
    QApplication::setFont(f);
    // Makes Qt polish the widgets again, which can put back an older palette on some of them.
    qApp->setStyleSheet(theme.styleSheet);
    // Stays last: direct listeners run inside this call, and colours they set before the style
    // sheet could be undone by its polishing.
    emit ThemeNotifier::instance().themeApplied();
}

Brightness AppTheme::brightness()
{
    return g_brightness;
}

}  // namespace quorvel
