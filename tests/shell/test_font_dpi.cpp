// Runs with QT_FONT_DPI=192: text sizes are pixels and must not follow the
// system's text scale.
#include "app/theme/app_fonts.h"
#include "app/error_app.h"

#include <QFontInfo>
#include <QLabel>
#include <gtest/gtest.h>

using namespace quorvel;

TEST(FontDpi, LabelsKeepTheirPixelSize)
{
    ASSERT_EQ(qgetenv("QT_FONT_DPI"), QByteArray("192"));
    QLabel label(QStringLiteral("QUORVEL"));
    label.setFont(AppFonts::heading3().font());
    EXPECT_EQ(QFontInfo(label.font()).pixelSize(), 24);
    ErrorApp error;
    auto *title = error.findChild<QLabel *>(QStringLiteral("errorTitle"));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(QFontInfo(title->font()).pixelSize(), 24);
}
