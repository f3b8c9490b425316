/*
 * Checks the colours, sizes, fonts and style sheets of the theme code against fixed values, and
 * one combo box by its drawn pixels. The organization's primary colour and the applied theme are
 * shared by the whole process, so the order of set, build and read matters within a test. Tests
 * that set a primary colour reset it afterwards, and those that apply a theme end on the light
 * one. Colours are compared as 0xAARRGGBB.
 */
#include "app/theme/app_colors.h"
#include "app/theme/app_fonts.h"
#include "app/theme/app_icon_sizes.h"
#include "app/theme/app_text_styles.h"
#include "app/theme/app_theme.h"

#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QFontInfo>
#include <QLabel>
#include <gtest/gtest.h>

using namespace quorvel;

namespace {

struct PrimaryCase {
    std::optional<QString> text;
    QRgb primary;
    QRgb light;
};

class PrimaryColourTest : public ::testing::TestWithParam<PrimaryCase> {
protected:
    void TearDown() override { AppColors::setDynamicPrimaryColor(std::nullopt); }
};

// An accepted colour also gives a light one, halfway to white in each channel and rounded down,
// with the alpha kept. For E67E22, E6 is 230 and (230 + 255) / 2 gives 242, or F2; 7E becomes BE
// and 22 becomes 90.
TEST_P(PrimaryColourTest, SetsBothColoursOrResets)
{
    // Start from a different colour so that a reset is visible.
    AppColors::setDynamicPrimaryColor(QStringLiteral("#123456"));
    AppColors::setDynamicPrimaryColor(GetParam().text);
    EXPECT_EQ(AppColors::primary().rgba(), GetParam().primary);
    EXPECT_EQ(AppColors::primaryLight().rgba(), GetParam().light);
}

// Every # is dropped, wherever it stands. Six hex digits then get full alpha, and eight carry
// their alpha first. "0x123456" and "+1234567" have eight characters too, but a prefix or a sign
// is not a hex digit, so they reset. The default light colour F39C12 is not the halfway value
// F2BE90, which tells a reset from E67E22 set by hand.
INSTANTIATE_TEST_SUITE_P(
    Table, PrimaryColourTest,
    ::testing::Values(PrimaryCase{QStringLiteral("#E67E22"), 0xFFE67E22, 0xFFF2BE90},
                      PrimaryCase{QStringLiteral("E67E22"), 0xFFE67E22, 0xFFF2BE90},
                      PrimaryCase{QStringLiteral("##E6#7E22"), 0xFFE67E22, 0xFFF2BE90},
                      PrimaryCase{QStringLiteral("40000000"), 0x40000000, 0x407F7F7F},
                      PrimaryCase{QStringLiteral("#000000"), 0xFF000000, 0xFF7F7F7F},
                      PrimaryCase{QStringLiteral("#27AE60"), 0xFF27AE60, 0xFF93D6AF},
                      // Everything below resets to the defaults.
                      PrimaryCase{QStringLiteral("E67E2"), 0xFFE67E22, 0xFFF39C12},
                      PrimaryCase{QStringLiteral("GGGGGG"), 0xFFE67E22, 0xFFF39C12},
                      PrimaryCase{QStringLiteral(""), 0xFFE67E22, 0xFFF39C12},
                      PrimaryCase{std::nullopt, 0xFFE67E22, 0xFFF39C12},
                      PrimaryCase{QStringLiteral("0x123456"), 0xFFE67E22, 0xFFF39C12},
                      PrimaryCase{QStringLiteral("+1234567"), 0xFFE67E22, 0xFFF39C12},
                      PrimaryCase{QStringLiteral("1234567890"), 0xFFE67E22, 0xFFF39C12}));

TEST(BrightnessColours, TableByTheme)
{
    struct Row {
        QColor (*getter)(Brightness);
        QRgb dark;
        QRgb light;
    };
    // The first byte is the alpha. The light border is fainter than the plain one on dark (0x20
    // against 0x40) but stronger on the light theme (0x60 against 0x40).
    const Row rows[] = {
        {&AppColors::getTextPrimaryColor, 0xFFFFFFFF, 0xFF1A1A1A},
        {&AppColors::getTextSecondaryColor, 0xFFB0B0B0, 0xFF4A4A4A},
        {&AppColors::getTextTertiaryColor, 0xFF808080, 0xFF808080},
        {&AppColors::getSurfaceColor, 0xFF1A1A1A, 0xFFFFFFFF},
        {&AppColors::getSurfaceVariantColor, 0xFF2A2A2A, 0xFFF5F5F5},
        {&AppColors::getBackgroundColor, 0xFF0A0A0A, 0xFFFAFAFA},
        {&AppColors::getGlassBorderColor, 0x40FFFFFF, 0x40000000},
        {&AppColors::getGlassBorderLightColor, 0x20FFFFFF, 0x60000000},
        {&AppColors::getGlassWhiteColor, 0x40FFFFFF, 0x40FFFFFF},
        {&AppColors::getGlassWhiteLightColor, 0x20FFFFFF, 0x60FFFFFF},
    };
    for (const Row &r : rows) {
        EXPECT_EQ(r.getter(Brightness::Dark).rgba(), r.dark);
        EXPECT_EQ(r.getter(Brightness::Light).rgba(), r.light);
    }
}

TEST(IconSizes, ByLayoutClass)
{
    // A larger width gives a larger icon: 900 gives 20, 1000 gives 24 and 1200 gives 28.
    EXPECT_EQ(AppIconSizes::navIconSize(1200), 28);
    EXPECT_EQ(AppIconSizes::navIconSize(1000), 24);
    EXPECT_EQ(AppIconSizes::navIconSize(900), 20);
    EXPECT_EQ(AppIconSizes::smallIconSize(1000), 19);
    EXPECT_EQ(AppIconSizes::mediumIconSize(901), 28);
}

TEST(Themes, PrimaryPerBrightnessFollowsOrganizationColour)
{
    AppColors::setDynamicPrimaryColor(std::nullopt);
    EXPECT_EQ(AppTheme::lightTheme().primary.rgba(), 0xFFE67E22u);
    // The dark theme takes the light variant as its primary colour, so with #27AE60 set it shows
    // 93D6AF below.
    EXPECT_EQ(AppTheme::darkTheme().primary.rgba(), 0xFFF39C12u);
    AppColors::setDynamicPrimaryColor(QStringLiteral("#27AE60"));
    // Themes are not cached: a new colour shows in the next one built.
    EXPECT_EQ(AppTheme::darkTheme().primary.rgba(), 0xFF93D6AFu);
    // The same colour in decimal: 93, D6 and AF are 147, 214 and 175. The match is on exact text,
    // so spacing and the three decimals of the alpha count.
    EXPECT_TRUE(AppTheme::darkTheme().styleSheet.contains(QStringLiteral("rgba(147, 214, 175, 1.000)")));
    AppColors::setDynamicPrimaryColor(std::nullopt);
}

TEST(Themes, LightThemeTextIsReadable)
{
    // Uncoloured text and app-bar titles take the theme's primary text colour,
    // never white on the light theme's white surfaces.
    const ThemeData light = AppTheme::lightTheme();
    EXPECT_EQ(light.palette.color(QPalette::WindowText).rgba(), 0xFF1A1A1Au);
    EXPECT_EQ(light.palette.color(QPalette::Text).rgba(), 0xFF1A1A1Au);
    EXPECT_TRUE(light.styleSheet.contains(QStringLiteral("QLabel#appBarTitle { color: rgba(26, 26, 26, 1.000)")));
    const ThemeData dark = AppTheme::darkTheme();
    EXPECT_EQ(dark.palette.color(QPalette::WindowText).rgba(), 0xFFFFFFFFu);
    EXPECT_EQ(dark.palette.color(QPalette::Window).rgba(), 0xFF0A0A0Au);
}

TEST(Themes, ModeResolution)
{
    // The second argument, whether the system is dark, decides only in System mode; Light and Dark
    // ignore it.
    EXPECT_EQ(AppTheme::resolve(ThemeMode::System, true), Brightness::Dark);
    EXPECT_EQ(AppTheme::resolve(ThemeMode::System, false), Brightness::Light);
    EXPECT_EQ(AppTheme::resolve(ThemeMode::Light, true), Brightness::Light);
    EXPECT_EQ(AppTheme::resolve(ThemeMode::Dark, false), Brightness::Dark);
    // Applying a theme sets the brightness that the colour getters use when called without an
    // argument, and the application's palette as well.
    AppTheme::apply(AppTheme::darkTheme());
    EXPECT_EQ(AppTheme::brightness(), Brightness::Dark);
    EXPECT_EQ(AppColors::getTextPrimaryColor().rgba(), 0xFFFFFFFFu);
    AppTheme::apply(AppTheme::lightTheme());
    EXPECT_EQ(QApplication::palette().color(QPalette::Window).rgba(), 0xFFFAFAFAu);
}

// The strip at the right of a combo box: the theme's own arrow is drawn (its
// image comes from the application's resources), and nothing darker than it.
TEST(Themes, ComboBoxArrowInsideTheRoundedField)
{
    struct Case {
        ThemeData theme;
        bool dark;
    };
    for (const Case &c : {Case{AppTheme::lightTheme(), false}, Case{AppTheme::darkTheme(), true}}) {
        SCOPED_TRACE(c.dark ? "dark" : "light");
        AppTheme::apply(c.theme);
        QComboBox box;
        box.addItems({QStringLiteral("All Tables"), QStringLiteral("Table 01")});
        box.resize(220, 44);
        box.show();
        QApplication::processEvents();
        const QImage img = box.grab().toImage();
        // Both start at the far end, so the first pixel replaces them; if no pixel were read, the
        // arrow checks would fail rather than pass.
        int darkest = 255, lightest = 0;
        for (int y = 3; y < img.height() - 3; ++y) {
            // Reads 23 columns at the right edge, x from 194 to 216 in an image 220 wide, and
            // stays 3 pixels inside so that the field's own outline is not measured. The offsets
            // count image pixels, so they fit a device pixel ratio of 1.
            for (int x = img.width() - 26; x < img.width() - 3; ++x) {
                const int g = qGray(img.pixel(x, y));
                darkest = std::min(darkest, g);
                lightest = std::max(lightest, g);
            }
        }
        // On dark the arrow is the lightest thing in the strip, on light the darkest. The light
        // case also has a lower bound, since a dark frame would pass the first check as if it were
        // the arrow.
        if (c.dark) {
            EXPECT_GT(lightest, 0x90) << "no arrow";
        } else {
            EXPECT_LT(darkest, 0xA0) << "no arrow";
            EXPECT_GT(darkest, 0x50) << "a dark frame inside the field";
        }
    }
    AppTheme::apply(AppTheme::lightTheme());
}

TEST(Fonts, FamiliesAreInstalledAndSizesArePixels)
{
    AppFonts::ensureLoaded();
    // QFontInfo gives the family really used after matching, while QFont would only repeat the
    // requested name, so a font that was not installed shows up here.
    EXPECT_EQ(QFontInfo(AppFonts::heading1().font()).family(), QStringLiteral("Inter"));
    EXPECT_EQ(QFontInfo(AppFonts::price().font()).family(), QStringLiteral("Roboto"));
    const QFont f = AppFonts::priceOriginal().font();
    // pixelSize() is -1 for a font sized in points, so this also proves the unit.
    EXPECT_EQ(f.pixelSize(), 16);
    EXPECT_TRUE(f.strikeOut());
    AppTheme::apply(AppTheme::darkTheme());
    EXPECT_EQ(AppTextStyles::body().effectiveColor()->rgba(), 0xFFB0B0B0u);
    AppTheme::apply(AppTheme::lightTheme());
    EXPECT_EQ(AppTextStyles::heading4().pixelSize, 20);
}

}  // namespace
