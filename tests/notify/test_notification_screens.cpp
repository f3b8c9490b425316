// The notification settings page and the permission question, offscreen.
#include "app/screens/notifications/notification_permission_dialog.h"
#include "app/screens/notifications/notification_settings_screen.h"
#include "app/services/notification_service.h"
#include "app/services/text_to_speech_service.h"
#include "app/utils/clock.h"
#include "app/utils/storage_manager.h"
#include "app/widgets/modal_overlay.h"
#include "notify_fakes.h"
#include "notify_test_support.h"
#include "tests/support/test_env.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>
#include <gtest/gtest.h>

using namespace quorvel;
using namespace quorvel::test;

namespace {

// Puts the real speech and notification services on top of a recording notifier and engine, with
// preferences in a scratch folder. Tests drive the page and then read the fakes or the store to
// see what came out.
class SettingsScreenTest : public ::testing::Test {
protected:
    SettingsScreenTest()
        : clock(Timestamp::fromMillis(1'700'000'000'000)),
          store(makeScratchDir(QStringLiteral("notify-screen")), false),
          speech(engine, store),
          service(notifier, speech)
    {
        runVoid(store.initialize());
    }
    // Finds the label by its object name, the slider's title followed by " percent"; the label has
    // to exist.
    QString percentText(NotificationSettingsScreen &screen, const QString &title)
    {
        return screen.findChild<QLabel *>(title + QStringLiteral(" percent"))->text();
    }

    // Declaration order matters: members are built from top to bottom and destroyed in reverse.
    // The speech service refers to the engine and store, and the notification service to the
    // notifier and speech, so each must come after what it uses.
    ScopedTestClock clock;
    StorageManager store;
    RecordingNotifier notifier;
    RecordingSpeechEngine engine;
    TextToSpeechService speech;
    NotificationService service;
};

TEST_F(SettingsScreenTest, FirstPaintShowsCreationValuesThenTheStoredOnes)
{
    // The constructor does not finish loading the stored settings; that needs the event loop. The
    // checks up to the wait therefore see the starting values, and an event loop run placed before
    // them would break the test.
    NotificationSettingsScreen screen(speech, service);
    QSignalSpy loaded(&screen, &NotificationSettingsScreen::loaded);
    // Before the load has run: the page's own starting values.
    EXPECT_EQ(screen.languageSubtitle(), QStringLiteral("English (US)"));
    EXPECT_EQ(percentText(screen, QStringLiteral("Speech Rate")), QStringLiteral("50%"));
    EXPECT_EQ(percentText(screen, QStringLiteral("Volume")), QStringLiteral("80%"));
    // Either sign of a finished load ends the wait: the signal or a changed subtitle.
    QTRY_VERIFY_WITH_TIMEOUT(loaded.count() >= 1 || screen.languageSubtitle() != QStringLiteral("English (US)"), 30000);
    EXPECT_EQ(screen.languageSubtitle(), QStringLiteral("Hindi (India) - Default"));
    EXPECT_EQ(percentText(screen, QStringLiteral("Speech Rate")), QStringLiteral("30%"));
    EXPECT_EQ(percentText(screen, QStringLiteral("Pitch")), QStringLiteral("100%"));
    // Opening the page stored nothing: 0.3 is not snapped to a slider step.
    EXPECT_FALSE(store.containsKey(QStringLiteral("tts_speech_rate")));
    EXPECT_FALSE(screen.isHindiWarningVisible());
}

TEST_F(SettingsScreenTest, SliderStoresStepValuesAndHindiWarningFollowsTheLanguage)
{
    // The engine offers an English voice alone, so choosing Hindi below has to raise the warning.
    engine.voiceList = {{QStringLiteral("english"), QStringLiteral("en_US")}};
    NotificationSettingsScreen screen(speech, service);
    QSignalSpy loaded(&screen, &NotificationSettingsScreen::loaded);
    QTRY_VERIFY_WITH_TIMEOUT(loaded.count() >= 1, 30000);
    // No Hindi voice and a stored language of neither pair: the first label.
    auto *rate = screen.findChild<QSlider *>(QStringLiteral("Speech Rate"));
    ASSERT_NE(rate, nullptr);
    // The positions map to rates in even steps: 20 stores 1.0 and 10 stores 0.55, which fits 0.1 +
    // 0.045 per step. The default 0.3 falls between steps 4 (0.28) and 5 (0.325), so storing the
    // slider's position on load would alter it.
    rate->setValue(20);
    QTRY_COMPARE_WITH_TIMEOUT(store.getDouble(QStringLiteral("tts_speech_rate")).value_or(-1), 1.0, 30000);
    rate->setValue(10);
    // Compared with a tolerance because 0.55 comes out of floating-point arithmetic.
    QTRY_VERIFY_WITH_TIMEOUT(qAbs(store.getDouble(QStringLiteral("tts_speech_rate")).value_or(-1) - 0.55) < 1e-9, 30000);
    EXPECT_EQ(percentText(screen, QStringLiteral("Speech Rate")), QStringLiteral("55%"));

    runVoid(screen.chooseLanguage(QStringLiteral("hi-IN")));
    EXPECT_TRUE(screen.isHindiWarningVisible());
    runVoid(screen.chooseLanguage(QStringLiteral("en-US")));
    EXPECT_FALSE(screen.isHindiWarningVisible());
    EXPECT_EQ(store.getString(QStringLiteral("tts_language")), QStringLiteral("en-US"));
}

TEST_F(SettingsScreenTest, TestNotificationsSendsTheSampleOrderAndTheFixedTest)
{
    NotificationSettingsScreen screen(speech, service);
    runVoid(screen.testNotifications());
    drainEvents();
    ASSERT_EQ(notifier.shown.size(), 2u);
    // The two notifications may be shown in either order, so they are sorted by id before being
    // checked one by one.
    std::sort(notifier.shown.begin(), notifier.shown.end(), [](const auto &a, const auto &b) { return a.id < b.id; });
    // The sample order 999 gets 1000 + 999; the fixed test notification has the id 9999.
    EXPECT_EQ(notifier.shown[0].id, 1999);
    EXPECT_EQ(notifier.shown[0].body,
              QStringLiteral("Order #999\nCustomer: Test Customer\nAmount: ₹165.00\nStatus: PLACED\nItems: 1\n• 1x Test Burger\n"));
    EXPECT_EQ(notifier.shown[1].id, 9999);
    EXPECT_EQ(notifier.shown[1].title, QStringLiteral("Test Notification"));
    runVoid(screen.clearAllNotifications());
    EXPECT_EQ(notifier.cancelAllCalls, 1);
}

TEST(VoiceTestSentence, HindiForHindiVoices)
{
    // A Hindi locale is enough whatever the voice is called, and a Hindi name is enough when the
    // locale is empty.
    EXPECT_TRUE(NotificationSettingsScreen::voiceTestSentence(QStringLiteral("x"), QStringLiteral("hi_IN")).startsWith(QStringLiteral("नमस्ते")));
    EXPECT_TRUE(NotificationSettingsScreen::voiceTestSentence(QStringLiteral("Hindi male"), QString()).startsWith(QStringLiteral("नमस्ते")));
    EXPECT_TRUE(NotificationSettingsScreen::voiceTestSentence(QStringLiteral("english"), QStringLiteral("en_US")).startsWith(QStringLiteral("Hello")));
}

TEST(PermissionDialog, EachWayOfClosingGivesItsAnswer)
{
    struct Case {
        const char *name;
        std::function<void(ModalOverlay *)> act;
        std::optional<bool> expected;
    };
    const std::vector<Case> cases{
        {"allow", [](ModalOverlay *o) { o->findChild<QPushButton *>(QStringLiteral("allowNotifications"))->click(); }, true},
        {"not now", [](ModalOverlay *o) { o->findChild<QPushButton *>(QStringLiteral("notNow"))->click(); }, false},
        {"escape", [](ModalOverlay *o) { QTest::keyClick(o, Qt::Key_Escape); }, std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QWidget window;
        window.resize(800, 600);
        window.show();
        // The outer optional tells whether the dialog has returned, the inner one what it
        // returned. Escape gives a filled outer value with an empty inner one, which a single
        // optional could not tell from a dialog still open.
        std::optional<std::optional<bool>> answer;
        // Kept as a named local because the running coroutine uses its captures until the dialog
        // closes.
        auto asking = [&]() -> QCoro::Task<void> { answer = co_await showNotificationPermissionDialog(&window); };
        auto task = asking();
        QTRY_COMPARE_WITH_TIMEOUT(ModalOverlay::openOverlays(&window).size(), 1, 30000);
        ModalOverlay *overlay = ModalOverlay::openOverlays(&window).first();
        // A click outside the card leaves it open.
        QTest::mouseClick(overlay, Qt::LeftButton, {}, QPoint(2, 2));
        // Lets a close caused by the outside click take effect, so the two checks below would
        // notice it.
        QCoreApplication::processEvents();
        EXPECT_FALSE(answer.has_value());
        EXPECT_FALSE(overlay->isClosed());
        c.act(overlay);
        QTRY_VERIFY_WITH_TIMEOUT(answer.has_value(), 30000);
        EXPECT_EQ(*answer, c.expected);
    }
}

}  // namespace
