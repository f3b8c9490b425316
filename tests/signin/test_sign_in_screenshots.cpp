// Saves pictures of the sign-in screens, light and dark, narrow and wide,
// for people to look at (nothing is compared). The folder is
// $QUORVEL_SCREENSHOT_DIR or a fresh scratch folder; its path is printed.
#include "tests/signin/sign_in_harness.h"

#include "app/theme/app_theme.h"
#include "app/widgets/bottom_sheet.h"
#include "app/widgets/route_transitions.h"

#include <QDir>
#include <QLabel>
#include <QPushButton>

using namespace quorvel;
using namespace quorvel::test;

namespace {

// The lambda runs on the first call only and its result is kept in a static, so every picture of a
// run lands in one folder and the path is printed once.
QString outDir()
{
    static const QString dir = [] {
        QString d = qEnvironmentVariable("QUORVEL_SCREENSHOT_DIR");
        if (d.isEmpty())
            d = makeScratchDir(QStringLiteral("signin-screens"));
        // A folder named by the variable may not exist yet, and saving an image does not create
        // folders.
        QDir().mkpath(d);
        std::printf("screenshots: %s\n", qPrintable(d));
        return d;
    }();
    return dir;
}

void save(QWidget *w, const QString &name)
{
    // Gives pending layout and painting a moment to settle before the grab.
    idle(60);
    const QString path = outDir() + QLatin1Char('/') + name + QStringLiteral(".png");
    // ASSERT_TRUE in a helper leaves only the helper: a picture that cannot be saved marks the
    // test failed, but the remaining screens are still tried.
    ASSERT_TRUE(w->grab().save(path)) << path.toStdString();
}

class SignInScreenshots : public ::testing::TestWithParam<std::tuple<Brightness, int>> {};

TEST_P(SignInScreenshots, EveryScreen)
{
    const auto [brightness, width] = GetParam();
    AppTheme::apply(AppTheme::build(brightness));
    // Keeps the four runs from overwriting each other: dark at 420 wide gives "dark_420", hence
    // phone_dark_420.png.
    const QString suffix = QStringLiteral("%1_%2").arg(brightness == Brightness::Dark ? "dark" : "light").arg(width);
    SignInWorld world(width, 760);
    SignInContext none;

    auto *phone = new OtpPhoneScreen(none);
    world.nav.push(phone);
    save(&world.nav, QStringLiteral("phone_") + suffix);
    // Nothing has been typed, so this click brings up the error look of the phone screen.
    QTest::mouseClick(phone->findChild<QPushButton *>(QStringLiteral("sendOtpButton")), Qt::LeftButton);
    save(&world.nav, QStringLiteral("phone_error_") + suffix);

    auto *code = new OtpVerificationScreen(none, QStringLiteral("9876543210"));
    world.nav.push(code);
    // Half-way through the slide from the right.
    Animations::setEnabled(true);
    RouteTransitions::slideFromRight(code, 2000);
    idle(1000);
    save(&world.nav, QStringLiteral("code_sliding_") + suffix);
    // Animations are on for the slide alone; the later pictures need screens at rest.
    Animations::setEnabled(false);
    waitFor([&] { return code->x() == 0; }, 5000);
    // typeIntoFocus() types into whichever widget has the focus, so the first box must have it
    // before the digits are sent.
    waitFor([&] { return QApplication::focusWidget() == code->box(0); }, 3000);
    SignInWorld::typeIntoFocus(QStringLiteral("123"));
    save(&world.nav, QStringLiteral("code_") + suffix);

    // One owner and three admins, so that both roles appear in the picture.
    Json list = Json::array();
    for (int i = 1; i <= 4; ++i)
        list.push_back({{"organization_id", i}, {"organization_name", "Kitchen " + std::to_string(i)},
                        {"role", i == 1 ? "owner" : "admin"}, {"organization_slug", "kitchen-" + std::to_string(i)}});
    auto *sheet = new OrganizationSelectorContent(OrganizationEntry::listFromJson(list));
    BottomSheet::show(code, sheet);
    // Moves the highlight from the first row to the second.
    QTest::keyClick(sheet, Qt::Key_Down);
    save(&world.nav, QStringLiteral("organizations_") + suffix);
    // An overlay left open would still belong to world.nav when the onboarding pictures are taken.
    for (ModalOverlay *o : ModalOverlay::openOverlays(&world.nav))
        o->close();

    auto *onboarding = new UserOnboardingScreen(none, QStringLiteral("9000000001"));
    world.nav.push(onboarding);
    save(&world.nav, QStringLiteral("onboarding0_") + suffix);
    onboarding->findChild<QLineEdit *>(QStringLiteral("firstNameField"))->setText(QStringLiteral("ravi kumar"));
    onboarding->nextStep();
    onboarding->findChild<QLineEdit *>(QStringLiteral("restaurantNameField"))->setText(QStringLiteral("Ravi's Dhaba"));
    save(&world.nav, QStringLiteral("onboarding1_") + suffix);
    onboarding->nextStep();
    onboarding->primaryAction();  // fails at once without a session holder
    save(&world.nav, QStringLiteral("onboarding2_") + suffix);
}

// Two brightnesses times two widths make four runs of the whole sequence.
INSTANTIATE_TEST_SUITE_P(LightAndDark, SignInScreenshots,
                         ::testing::Combine(::testing::Values(Brightness::Light, Brightness::Dark),
                                            ::testing::Values(420, 1300)));

}  // namespace
