// Speech through the real engine: the speech library (libspeechd) talking to
// a speech-dispatcher of the test's own whose output module records every
// utterance and renders it with espeak-ng.
#include "app/screens/notifications/notification_settings_screen.h"
#include "app/services/notification_service.h"
#include "app/services/speechd_engine.h"
#include "app/services/text_to_speech_service.h"
#include "app/utils/clock.h"
#include "app/utils/storage_manager.h"
#include "tests/notify/notify_fakes.h"
#include "tests/notify/notify_test_support.h"
#include "tests/notify/private_speech_dispatcher.h"
#include "tests/support/test_env.h"

#include <QFileInfo>
#include <optional>
#include <csignal>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using namespace quorvel;
using namespace quorvel::test;

namespace {

constexpr int kWaitMs = 60000;

// Points the engine at the given speech-dispatcher for one test.
class SpeechdAddress {
public:
    explicit SpeechdAddress(const QString &address) : m_old(qgetenv("SPEECHD_ADDRESS"))
    {
        qputenv("SPEECHD_ADDRESS", address.toLocal8Bit());
    }
    ~SpeechdAddress() { qputenv("SPEECHD_ADDRESS", m_old); }

private:
    QByteArray m_old;
};

class SpeechDispatcherTest : public ::testing::Test {
protected:
    void start(bool hindi)
    {
        // A table's next row starts afresh, the engine going before its server.
        speech.reset();
        idle.reset();
        engine.reset();
        store.reset();
        address.reset();
        dispatcher.reset();
        dispatcher = std::make_unique<PrivateSpeechDispatcher>(hindi);
        if (!PrivateSpeechDispatcher::isInstalled()) {
            if (qEnvironmentVariable("CI") == QLatin1String("true"))
                FAIL() << dispatcher->error().toStdString();
            GTEST_SKIP() << dispatcher->error().toStdString();
        }
        ASSERT_FALSE(dispatcher->address().isEmpty()) << dispatcher->error().toStdString();
        address = std::make_unique<SpeechdAddress>(dispatcher->address());
        store = std::make_unique<StorageManager>(makeScratchDir(QStringLiteral("speechd-store")), false);
        runVoid(store->initialize());
        engine = std::make_unique<SpeechdEngine>();
        idle = std::make_unique<QSignalSpy>(engine.get(), &SpeechdEngine::idle);
        speech = std::make_unique<TextToSpeechService>(*engine, *store);
        // This server lists its few voices in milliseconds, but a loaded
        // machine may take longer than an announcement waits for them: the
        // language they decide is what these tests look at.
        speech->setVoiceChoiceWait(kWaitMs);
    }
    // Waits until `count` utterances have finished and the engine's queue is empty.
    bool waitFinished(int count)
    {
        return QTest::qWaitFor([&] { return dispatcher->finishedCount() >= count && engine->queuedCount() == 0 && idle->count() > 0; },
                               kWaitMs);
    }

    ScopedTestClock clock{Timestamp::fromMillis(1'700'000'000'000)};
    std::unique_ptr<PrivateSpeechDispatcher> dispatcher;
    std::unique_ptr<SpeechdAddress> address;
    std::unique_ptr<StorageManager> store;
    std::unique_ptr<SpeechdEngine> engine;
    std::unique_ptr<QSignalSpy> idle;
    std::unique_ptr<TextToSpeechService> speech;
};

Order sampleOrder()
{
    return order(42, QStringLiteral("placed"), {item(1, QStringLiteral("Chef's Special"), 2), item(2, QStringLiteral("Masala Chai"), 1)});
}

}  // namespace

TEST_F(SpeechDispatcherTest, HindiOrderIsSpokenInHindiAndIsNotSilent)
{
    start(true);
    runVoid(speech->initialize());
    ASSERT_TRUE(speech->isInitialized());
    EXPECT_TRUE(engine->isReady());
    EXPECT_EQ(speech->settings().getTtsLanguage(), QStringLiteral("hi-IN"));

    runVoid(speech->announceNewOrder(sampleOrder()));
    ASSERT_TRUE(waitFinished(1));
    const auto spoken = dispatcher->spoken();
    ASSERT_EQ(spoken.size(), 1);
    ASSERT_EQ(spoken[0].size(), 6);
    EXPECT_EQ(spoken[0][0], QStringLiteral("hi"));
    // The text arrives whole, the quote in the product's name included.
    EXPECT_EQ(spoken[0][2],
              TextToSpeechService::normalizeForSpeech(TextToSpeechService::newOrderSentence(sampleOrder(), QStringLiteral("hi-IN"))));
    EXPECT_GT(peakOfWav(dispatcher->lastWav()), 1000);
}

TEST_F(SpeechDispatcherTest, WithoutHindiVoiceTheOrderIsSpokenInIndianEnglish)
{
    start(false);
    runVoid(speech->initialize());
    ASSERT_TRUE(speech->isInitialized());
    // The voices are looked at once speech is set up, without holding it up.
    runVoid(speech->voiceChosen());
    EXPECT_EQ(store->getString(QStringLiteral("tts_language")).value_or(QString()), QStringLiteral("en-IN"));

    runVoid(speech->announceNewOrder(sampleOrder()));
    ASSERT_TRUE(waitFinished(1));
    const auto spoken = dispatcher->spoken();
    ASSERT_EQ(spoken.size(), 1);
    EXPECT_EQ(spoken[0].value(0), QStringLiteral("en"));
    EXPECT_EQ(spoken[0].value(2),
              TextToSpeechService::normalizeForSpeech(TextToSpeechService::newOrderSentence(sampleOrder(), QStringLiteral("en-IN"))));
    EXPECT_GT(peakOfWav(dispatcher->lastWav()), 1000);
}

TEST_F(SpeechDispatcherTest, QueuedUtterancesAllFinishInOrder)
{
    // The engine's own speak would cancel the running utterance; the queue
    // lets each one finish before the next starts.
    start(true);
    runVoid(engine->initialize());
    ASSERT_TRUE(engine->setLanguage(QStringLiteral("en-IN")));
    const QStringList texts{QStringLiteral("Order one came with two tea."), QStringLiteral("Order two came with one coffee."),
                            QStringLiteral("Order three came with three samosa.")};
    for (const QString &text : texts)
        engine->speak(text);
    ASSERT_TRUE(waitFinished(3));
    const auto spoken = dispatcher->spoken();
    ASSERT_EQ(spoken.size(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(spoken[i].value(2), texts[i]);
    EXPECT_EQ(dispatcher->finishedCount(), 3);
}

TEST_F(SpeechDispatcherTest, StoredRateVolumeAndPitchReachTheServerAndChangesTakeTheNextText)
{
    // The numbers as the server is given them: rate 200·(r − 0.5), volume
    // 200·v − 100, pitch 100·log2(p).
    struct Case {
        const char *name;
        std::optional<double> rate, volume, pitch;  // stored; none: the default
        QStringList expected;                       // rate, volume, pitch
    };
    const std::vector<Case> cases{
        {"defaults", std::nullopt, std::nullopt, std::nullopt, {QStringLiteral("-40"), QStringLiteral("100"), QStringLiteral("0")}},
        {"fast, half volume, high", 1.0, 0.5, 2.0, {QStringLiteral("100"), QStringLiteral("0"), QStringLiteral("100")}},
        {"slow, quiet, low", 0.1, 0.1, 0.5, {QStringLiteral("-80"), QStringLiteral("-80"), QStringLiteral("-100")}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        start(true);
        runVoid([&]() -> QCoro::Task<void> {
            if (c.rate)
                co_await store->saveDouble(QStringLiteral("tts_speech_rate"), *c.rate);
            if (c.volume)
                co_await store->saveDouble(QStringLiteral("tts_volume"), *c.volume);
            if (c.pitch)
                co_await store->saveDouble(QStringLiteral("tts_pitch"), *c.pitch);
        }());
        runVoid(speech->testTTS());
        ASSERT_TRUE(waitFinished(1));
        auto spoken = dispatcher->spoken();
        ASSERT_EQ(spoken.size(), 1);
        EXPECT_EQ(spoken[0].mid(3), c.expected);
        EXPECT_EQ(spoken[0].value(0), QStringLiteral("hi"));

        // A change on the settings page takes the next text.
        runVoid(speech->setSpeechRate(0.75));
        runVoid(speech->setVolume(0.25));
        runVoid(speech->setPitch(1.0));
        runVoid(speech->testTTS());
        ASSERT_TRUE(waitFinished(2));
        spoken = dispatcher->spoken();
        ASSERT_EQ(spoken.size(), 2);
        EXPECT_EQ(spoken[1].mid(3), (QStringList{QStringLiteral("50"), QStringLiteral("-50"), QStringLiteral("0")}));
    }
}

TEST_F(SpeechDispatcherTest, TheVoicesAreListedOnlyWhenAskedOnceForAllAskersAndChooseTheVoice)
{
    start(true);
    runVoid(engine->initialize());
    ASSERT_TRUE(engine->isReady());
    EXPECT_EQ(engine->voiceListings(), 0);  // connecting lists nothing

    QList<SpeechVoice> first, second;
    auto list = [](SpeechdEngine &engine, QList<SpeechVoice> &into) -> QCoro::Task<void> { into = co_await engine.voices(); };
    auto a = list(*engine, first);
    auto b = list(*engine, second);  // asks while the first listing runs
    ASSERT_TRUE(QTest::qWaitFor([&] { return !first.isEmpty() && !second.isEmpty(); }, kWaitMs));
    EXPECT_EQ(first, second);
    EXPECT_EQ(engine->voiceListings(), 1);
    EXPECT_TRUE(first.contains(SpeechVoice{QStringLiteral("hi"), QStringLiteral("hi_IN")}));
    EXPECT_TRUE(first.contains(SpeechVoice{QStringLiteral("en"), QStringLiteral("en_US")}));
    QList<SpeechVoice> again;
    auto c = list(*engine, again);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !again.isEmpty(); }, kWaitMs));
    EXPECT_EQ(engine->voiceListings(), 1);  // kept

    // A listed voice is taken, with its language; one not listed is refused.
    ASSERT_TRUE(engine->setLanguage(QStringLiteral("hi-IN")));
    EXPECT_FALSE(engine->setVoice({QStringLiteral("Nobody"), QStringLiteral("xx_XX")}));
    ASSERT_TRUE(engine->setVoice({QStringLiteral("en"), QStringLiteral("en_US")}));
    engine->speak(QStringLiteral("Order eight is ready."));
    ASSERT_TRUE(waitFinished(1));
    EXPECT_EQ(dispatcher->spoken().value(0).value(0), QStringLiteral("en"));
}

TEST_F(SpeechDispatcherTest, TheVoiceSettingsPageListsTheServersVoices)
{
    start(true);
    RecordingNotifier notifier;
    NotificationService notifications(notifier, *speech);
    NotificationSettingsScreen page(*speech, notifications);
    QSignalSpy voicesKnown(&page, &NotificationSettingsScreen::voicesKnown);
    ASSERT_TRUE(QTest::qWaitFor([&] { return voicesKnown.count() > 0; }, kWaitMs));
    QList<SpeechVoice> offered;
    auto list = [&]() -> QCoro::Task<void> { offered = co_await speech->getAvailableVoices(); };
    runVoid(list());
    EXPECT_TRUE(offered.contains(SpeechVoice{QStringLiteral("hi"), QStringLiteral("hi_IN")}));
    EXPECT_TRUE(offered.contains(SpeechVoice{QStringLiteral("en"), QStringLiteral("en_US")}));
    EXPECT_EQ(engine->voiceListings(), 1);  // the set-up's voice check and the page share one
}

TEST_F(SpeechDispatcherTest, DestroyingTheEngineWhileTheServerReportsIsSafe)
{
    // The server's begin and end reports arrive on the client library's own
    // thread; an engine that goes meanwhile must neither receive them nor
    // hold up its going.
    start(true);
    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE(round);
        auto doomed = std::make_unique<SpeechdEngine>();
        runVoid(doomed->initialize());
        ASSERT_TRUE(doomed->isReady());
        ASSERT_TRUE(doomed->setLanguage(QStringLiteral("en-IN")));
        QSignalSpy began(doomed.get(), &SpeechdEngine::utteranceBegan);
        for (int i = 0; i < 3; ++i)
            doomed->speak(QStringLiteral("Order %1 came.").arg(i));
        if (round % 2)
            ASSERT_TRUE(began.wait(kWaitMs));
        doomed.reset();
        QTest::qWait(50);  // reports still on their way land on nobody
    }
    // The server and a new engine go on as before.
    runVoid(engine->initialize());
    ASSERT_TRUE(engine->setLanguage(QStringLiteral("en-IN")));
    const int before = dispatcher->finishedCount();
    engine->speak(QStringLiteral("Order nine is ready."));
    ASSERT_TRUE(QTest::qWaitFor([&] { return dispatcher->finishedCount() > before && engine->queuedCount() == 0; }, kWaitMs));
}

TEST_F(SpeechDispatcherTest, NotificationsDoNotWaitForSpeechAndTheFirstOrderIsSpokenOnceItIsReady)
{
    // The speech server can take seconds to set up; the notifications (and
    // the start-up waiting on them) go on while it is set up on its thread.
    start(true);
    RecordingNotifier notifier;
    NotificationService notifications(notifier, *speech);
    runVoid(notifications.initialize());
    EXPECT_TRUE(notifications.isInitialized());
    EXPECT_FALSE(engine->isReady());
    EXPECT_FALSE(speech->isInitialized());

    // An order arriving meanwhile waits for the set-up and is then spoken.
    runVoid(speech->announceNewOrder(sampleOrder()));
    ASSERT_TRUE(speech->isInitialized());
    ASSERT_TRUE(waitFinished(1));
    const auto spoken = dispatcher->spoken();
    ASSERT_EQ(spoken.size(), 1);
    EXPECT_EQ(spoken[0].value(0), QStringLiteral("hi"));
}

TEST_F(SpeechDispatcherTest, NothingIsSetUpUntilTheFirstAnnouncementWhichIsSpokenInTheStoredLanguage)
{
    // Setting speech up costs about a second of CPU: starting the
    // notifications (as the program's start does) must not do it. The first
    // order to be announced sets it up and is spoken in the stored language,
    // or in English when no Hindi voice is installed.
    struct Case {
        const char *name;
        bool hindiVoice;
        std::optional<QString> storedLanguage;
        bool enabled;
        QString spokenLanguage;  // empty: nothing spoken and nothing set up
    };
    const std::vector<Case> cases{
        {"Hindi by default", true, std::nullopt, true, QStringLiteral("hi")},
        {"Indian English chosen", true, QStringLiteral("en-IN"), true, QStringLiteral("en")},
        {"English (US) chosen in an earlier run is Hindi again", true, QStringLiteral("en-US"), true, QStringLiteral("hi")},
        {"no Hindi voice installed", false, std::nullopt, true, QStringLiteral("en")},
        {"announcements switched off", true, std::nullopt, false, QString()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        start(c.hindiVoice);
        runVoid([&]() -> QCoro::Task<void> {
            if (c.storedLanguage)
                co_await store->saveString(QStringLiteral("tts_language"), *c.storedLanguage);
            co_await store->saveBool(QStringLiteral("tts_enabled"), c.enabled);
        }());
        RecordingNotifier notifier;
        NotificationService notifications(notifier, *speech);
        runVoid(notifications.initialize());
        EXPECT_TRUE(notifications.isInitialized());
        QTest::qWait(300);  // anything started in the background would have begun
        EXPECT_EQ(engine->setUpsStarted(), 0);

        runVoid(speech->announceNewOrder(sampleOrder()));
        if (c.spokenLanguage.isEmpty()) {
            QTest::qWait(300);
            EXPECT_EQ(engine->setUpsStarted(), 0);
            EXPECT_TRUE(dispatcher->spoken().isEmpty());
            continue;
        }
        ASSERT_TRUE(speech->isInitialized());
        EXPECT_EQ(engine->setUpsStarted(), 1);
        ASSERT_TRUE(waitFinished(1));
        const auto spoken = dispatcher->spoken();
        ASSERT_EQ(spoken.size(), 1);
        EXPECT_EQ(spoken[0].value(0), c.spokenLanguage);
    }
}

TEST_F(SpeechDispatcherTest, TheVoiceSettingsPageSetsSpeechUpAndItsTestIsSpoken)
{
    start(true);
    RecordingNotifier notifier;
    NotificationService notifications(notifier, *speech);
    runVoid(notifications.initialize());
    EXPECT_EQ(engine->setUpsStarted(), 0);

    NotificationSettingsScreen page(*speech, notifications);
    QSignalSpy voicesKnown(&page, &NotificationSettingsScreen::voicesKnown);
    ASSERT_TRUE(QTest::qWaitFor([&] { return voicesKnown.count() > 0; }, kWaitMs));
    EXPECT_TRUE(engine->isReady());
    EXPECT_FALSE(page.isHindiWarningVisible());
    EXPECT_EQ(page.languageSubtitle(), QStringLiteral("Hindi (India) - Default"));

    runVoid(page.testTTS());
    ASSERT_TRUE(waitFinished(1));
    EXPECT_EQ(engine->setUpsStarted(), 1);
    const auto spoken = dispatcher->spoken();
    ASSERT_EQ(spoken.size(), 1);
    EXPECT_EQ(spoken[0].value(0), QStringLiteral("hi"));
    EXPECT_EQ(spoken[0].value(2), TextToSpeechService::testSentence(QStringLiteral("hi-IN")));
}

TEST_F(SpeechDispatcherTest, ShuttingDownDuringSetUpEndsEveryWaitingCaller)
{
    start(true);
    bool firstFailed = false, secondFailed = false;
    auto wait = [](SpeechdEngine &engine, bool &failed) -> QCoro::Task<void> {
        try {
            co_await engine.initialize();
        } catch (const std::runtime_error &) {
            failed = true;
        }
    };
    auto first = wait(*engine, firstFailed);
    auto second = wait(*engine, secondFailed);
    engine->shutdown();
    EXPECT_TRUE(QTest::qWaitFor([&] { return firstFailed && secondFailed; }, kWaitMs));
    EXPECT_FALSE(engine->isReady());

    // Setting up again afterwards works, and speaks.
    runVoid(engine->initialize());
    ASSERT_TRUE(engine->isReady());
    ASSERT_TRUE(engine->setLanguage(QStringLiteral("en-IN")));
    engine->speak(QStringLiteral("Order seven is ready."));
    ASSERT_TRUE(waitFinished(1));
    EXPECT_EQ(dispatcher->spoken().value(0).value(2), QStringLiteral("Order seven is ready."));
}

namespace {

// Stops the speech server as if it hung; it goes on when this goes.
class HungServer {
public:
    explicit HungServer(qint64 pid) : m_pid(static_cast<pid_t>(pid)) { ::kill(m_pid, SIGSTOP); }
    ~HungServer() { resume(); }
    void resume()
    {
        if (m_pid > 0)
            ::kill(std::exchange(m_pid, 0), SIGCONT);
    }

private:
    pid_t m_pid;
};

QCoro::Task<void> setUpInto(SpeechdEngine &engine, int &outcome)
{
    try {
        co_await engine.initialize();
        outcome = 1;
    } catch (const std::runtime_error &) {
        outcome = -1;
    }
}

}  // namespace

TEST_F(SpeechDispatcherTest, AHungServerNeitherHoldsTheSetUpNorShutdownAndIsUsedAgainOnceItAnswers)
{
    start(true);
    engine->setSetUpTimeout(500);
    HungServer hung(dispatcher->processId());

    // The set-up gives up after its time limit; announcements are dropped.
    int outcome = 0;
    auto first = setUpInto(*engine, outcome);
    ASSERT_TRUE(QTest::qWaitFor([&] { return outcome != 0; }, kWaitMs));
    EXPECT_EQ(outcome, -1);
    EXPECT_EQ(engine->abandonedThreadCount(), 1);
    runVoid(speech->initialize());
    EXPECT_FALSE(speech->isInitialized());
    runVoid(speech->announceNewOrder(sampleOrder()));
    EXPECT_EQ(engine->queuedCount(), 0);

    // While the server still hangs, another set-up fails at once instead of
    // hanging beside the first.
    outcome = 0;
    auto second = setUpInto(*engine, outcome);
    ASSERT_TRUE(QTest::qWaitFor([&] { return outcome != 0; }, kWaitMs));
    EXPECT_EQ(outcome, -1);
    EXPECT_EQ(engine->abandonedThreadCount(), 1);

    // Once it answers, the stuck thread ends and the next announcement sets
    // speech up and is spoken (with room for a slow machine this time).
    engine->setSetUpTimeout(kWaitMs);
    hung.resume();
    ASSERT_TRUE(QTest::qWaitFor([&] { return engine->abandonedThreadCount() == 0; }, kWaitMs));
    runVoid(speech->announceNewOrder(sampleOrder()));
    ASSERT_TRUE(speech->isInitialized());
    ASSERT_TRUE(waitFinished(1));
    EXPECT_EQ(dispatcher->spoken().value(0).value(0), QStringLiteral("hi"));
}

TEST_F(SpeechDispatcherTest, AListingOfAHungServerEndsInItsTimeAndIsAskedAgainLater)
{
    start(true);
    runVoid(engine->initialize());
    engine->setListTimeout(500);
    std::optional<HungServer> hung(std::in_place, dispatcher->processId());
    int outcome = 0;
    auto list = [](SpeechdEngine &engine, int &outcome) -> QCoro::Task<void> {
        try {
            const QList<SpeechVoice> voices = co_await engine.voices();
            outcome = voices.isEmpty() ? 2 : 1;
        } catch (const std::runtime_error &) {
            outcome = -1;
        }
    };
    auto waiting = list(*engine, outcome);
    ASSERT_TRUE(QTest::qWaitFor([&] { return outcome != 0; }, kWaitMs));
    EXPECT_EQ(outcome, -1);

    // A failure is not kept: once the server answers, the voices are listed.
    hung.reset();
    engine->setListTimeout(kWaitMs);
    outcome = 0;
    auto again = list(*engine, outcome);
    ASSERT_TRUE(QTest::qWaitFor([&] { return outcome != 0; }, kWaitMs));
    EXPECT_EQ(outcome, 1);
    EXPECT_EQ(engine->voiceListings(), 2);
}

TEST_F(SpeechDispatcherTest, ShutdownDoesNotWaitForAHungServer)
{
    start(true);
    engine->setSetUpTimeout(10 * kWaitMs);
    HungServer hung(dispatcher->processId());
    int outcome = 0;
    auto waiting = setUpInto(*engine, outcome);
    QTest::qWait(200);  // the set-up is inside the server's call by now
    ASSERT_EQ(outcome, 0);

    // Without a limit this would wait for the server for good.
    engine->shutdown();
    ASSERT_TRUE(QTest::qWaitFor([&] { return outcome != 0; }, kWaitMs));
    EXPECT_EQ(outcome, -1);
    EXPECT_EQ(engine->abandonedThreadCount(), 1);

    // The thread left behind ends by itself once the server answers.
    hung.resume();
    EXPECT_TRUE(QTest::qWaitFor([&] { return engine->abandonedThreadCount() == 0; }, kWaitMs));
}

namespace {

// Speech pointed at a socket nobody listens on.
class SpeechWithoutDispatcher : public ::testing::Test {
protected:
    SpeechWithoutDispatcher()
        : dir(makeScratchDir(QStringLiteral("speechd-none"))),
          address(QStringLiteral("unix_socket:") + dir + QStringLiteral("/nobody.sock")),
          store(dir + QStringLiteral("/store"), false),
          speech(engine, store)
    {
        runVoid(store.initialize());
    }

    const QString dir;
    SpeechdAddress address;
    ScopedTestClock clock{Timestamp::fromMillis(1'700'000'000'000)};
    StorageManager store;
    SpeechdEngine engine;
    TextToSpeechService speech;
};

}  // namespace

TEST_F(SpeechWithoutDispatcher, SetUpFailsAtOnceAndNothingIsSpoken)
{
    // The engine must not wait for the socket nor start a speech-dispatcher
    // of its own.
    runVoid(speech.initialize());
    EXPECT_FALSE(engine.isReady());
    EXPECT_FALSE(speech.isInitialized());
    runVoid(speech.announceNewOrder(sampleOrder()));
    EXPECT_EQ(engine.queuedCount(), 0);
    EXPECT_FALSE(QFileInfo::exists(dir + QStringLiteral("/nobody.sock")));
}

TEST_F(SpeechWithoutDispatcher, AMissingSpeechLibraryFailsTheSetUpWithItsReason)
{
    SpeechdEngine missing(dir + QStringLiteral("/plugins/libquorvel_speechd_plugin.so"));
    QString failure;
    auto setUp = [&]() -> QCoro::Task<void> {
        try {
            co_await missing.initialize();
        } catch (const std::runtime_error &e) {
            failure = QString::fromUtf8(e.what());
        }
    };
    runVoid(setUp());
    EXPECT_TRUE(failure.startsWith(QStringLiteral("the speech library could not be loaded"))) << failure.toStdString();
    EXPECT_FALSE(missing.isReady());
    TextToSpeechService service(missing, store);
    runVoid(service.announceNewOrder(sampleOrder()));
    EXPECT_FALSE(service.isInitialized());
    EXPECT_EQ(missing.queuedCount(), 0);
}

TEST_F(SpeechWithoutDispatcher, TheVoiceSettingsPageWarnsThatHindiIsMissing)
{
    // Without speech-dispatcher there is no Hindi voice: once the page's
    // set-up has ended, the warning says how to install one.
    RecordingNotifier notifier;
    NotificationService notifications(notifier, speech);
    NotificationSettingsScreen page(speech, notifications);
    QSignalSpy voicesKnown(&page, &NotificationSettingsScreen::voicesKnown);
    ASSERT_TRUE(QTest::qWaitFor([&] { return voicesKnown.count() > 0; }, kWaitMs));
    EXPECT_EQ(engine.setUpsStarted(), 1);
    EXPECT_TRUE(page.isHindiWarningVisible());
}
