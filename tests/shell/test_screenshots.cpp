// Saves screenshots of the splash and main screen, light and dark, narrow
// and wide, for people to look at (not compared against anything). The
// folder is $QUORVEL_SCREENSHOT_DIR or a fresh scratch folder; its path is
// printed.
#include "app/app_scope.h"
#include "app/error_app.h"
#include "app/screen_registry.h"
#include "app/screens/main_screen.h"
#include "app/screens/splash_screen.h"
#include "app/theme/app_theme.h"
#include "app/widgets/animations.h"
#include "app/widgets/app_dialog.h"
#include "app/widgets/app_icons.h"
#include "app/widgets/navigator.h"
#include "app/widgets/snack_bar_host.h"
#include "tests/shell/wait.h"
#include "tests/support/test_env.h"

#include <QDir>
#include <gtest/gtest.h>

using namespace quorvel;

namespace {

// The folder is chosen on the first call and kept for the whole run, so every picture lands in the
// same place and the path is printed once.
QString outDir()
{
    static const QString dir = [] {
        QString d = qEnvironmentVariable("QUORVEL_SCREENSHOT_DIR");
        if (d.isEmpty())
            d = quorvel::test::makeScratchDir(QStringLiteral("shell-screens"));
        QDir().mkpath(d);
        std::printf("screenshots: %s\n", qPrintable(d));
        return d;
    }();
    return dir;
}

// Waits 50 ms before grabbing so that pending layout and painting can settle. The ASSERT returns
// from this helper only: a failed write marks the test as failed, but the caller goes on to its
// next picture.
void save(QWidget *w, const QString &name)
{
    quorvel::test::spin(50);
    const QString path = outDir() + QLatin1Char('/') + name + QStringLiteral(".png");
    ASSERT_TRUE(w->grab().save(path)) << path.toStdString();
}

class Screenshots : public ::testing::TestWithParam<std::tuple<Brightness, int>> {};

TEST_P(Screenshots, SplashAndMainScreen)
{
    Animations::setEnabled(false);
    const auto [brightness, width] = GetParam();
    AppTheme::apply(AppTheme::build(brightness));
    // Dark at width 1000 gives "dark_1000", hence splash_dark_1000.png. Without the suffix the
    // parameter runs would overwrite each other's files.
    const QString suffix = QStringLiteral("%1_%2").arg(brightness == Brightness::Dark ? "dark" : "light").arg(width);

    Navigator nav;
    nav.resize(width, 720);
    SplashHooks hooks;
    // Ten minutes, so the splash cannot move on to another screen while its picture is taken.
    hooks.delayMs = 600000;
    nav.push(new SplashScreen(hooks));
    nav.show();
    save(&nav, QStringLiteral("splash_") + suffix);

    AppScope scope;
    nav.replace(new MainScreen([&scope](const TabArgs &a) { return ScreenRegistry::makeTabScreen(scope, a); }, {}));
    save(&nav, QStringLiteral("main_") + suffix);

    auto *main = qobject_cast<MainScreen *>(nav.top());
    // The result is held in a local and not awaited; the wait inside save() gives the tab change
    // time to show.
    auto task = main->onTabChanged(2, 5);
    SnackBar bar;
    bar.title = QStringLiteral("Invalid Data");
    bar.message = QStringLiteral("Enter a valid phone number.");
    bar.icon = AppIcons::warning;
    bar.background = QColor::fromRgba(0xFFF57C00);
    bar.floating = true;
    bar.actionLabel = QStringLiteral("Dismiss");
    nav.snackBars()->show(bar);
    save(&nav, QStringLiteral("main_orders_snackbar_") + suffix);
    // Cleared here so that the notice does not also appear in the exit dialog's picture.
    nav.snackBars()->clear();

    main->handleBackButton();
    main->handleBackButton();
    save(&nav, QStringLiteral("main_exit_dialog_") + suffix);
    // The theme belongs to the whole process, so the light one is put back for the tests that
    // follow.
    AppTheme::apply(AppTheme::lightTheme());
}

TEST(ScreenshotsErrorApp, StartupFailureScreen)
{
    ErrorApp error;
    error.resize(800, 600);
    error.show();
    save(&error, QStringLiteral("error_app"));
}

// Two brightness values times three widths make six runs of four pictures each.
INSTANTIATE_TEST_SUITE_P(Themes, Screenshots,
                         ::testing::Combine(::testing::Values(Brightness::Light, Brightness::Dark),
                                            ::testing::Values(800, 1000, 1300)));

}  // namespace
