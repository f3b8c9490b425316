// Spoken announcements: the sentences, the gap between announcements, the
// once-only rule for orders, the choice of voice and the stored settings.
#include "app/services/speechd_engine.h"
#include "app/services/text_to_speech_service.h"
#include "app/utils/clock.h"
#include "app/utils/storage_manager.h"
#include "notify_fakes.h"
#include "notify_test_support.h"
#include "tests/support/test_env.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

using namespace quorvel;
using namespace quorvel::test;

namespace {

TEST(SpeechSentences, Table)
{
    // The same dish in two spellings: names are merged regardless of case, so 2 + 1 is spoken as
    // "3 paneer tikkas", with the plural. A single piece is spoken as a word, "one naan".
    const std::vector<OrderItem> mixed{item(1, QStringLiteral("Paneer Tikka"), 2), item(2, QStringLiteral("Naan"), 1),
                                       item(3, QStringLiteral("paneer tikka"), 1)};
    struct Case {
        const char *name;
        // Computed while the table is being built, so an exception from a sentence would come
        // before SCOPED_TRACE can name the case.
        QString actual;
        QString expected;
    };
    // The language code picks the words around the items. The item names stay in their own
    // language, even with their English plural ending.
    const Order withItems = order(42, QStringLiteral("placed"), mixed);
    const std::vector<Case> cases{
        {"english order", TextToSpeechService::newOrderSentence(withItems, QStringLiteral("en-IN")),
         QStringLiteral("New order received - Order number 42 - 3 paneer tikkas, one naan")},
        {"hindi order", TextToSpeechService::newOrderSentence(withItems, QStringLiteral("hi-IN")),
         QStringLiteral("नया ऑर्डर आया - ऑर्डर नंबर 42 - 3 paneer tikkas, एक naan")},
        {"no items", TextToSpeechService::newOrderSentence(order(7), QStringLiteral("en-US")),
         QStringLiteral("New order received - Order number 7")},
        {"quantity 0 and nameless", TextToSpeechService::newItemsSentence({item(1, std::nullopt, 0)}, order(3), QStringLiteral("en-US")),
         QStringLiteral("New items added to order 3 - 0 unknown items")},
        {"hindi items, decomposed nukta",
         TextToSpeechService::newItemsSentence({item(1, QStringLiteral("Chai"), 1)}, order(3), QStringLiteral("hi-IN")),
         QString::fromUtf8("ऑर्डर 3 में नए आइटम जो\u0921\u093C\u0947 गए - एक chai")},
        {"status", TextToSpeechService::statusSentence(QStringLiteral("12"), QStringLiteral("paid"), QStringLiteral("en-US")),
         QStringLiteral("Order 12 status updated to paid")},
        {"hindi status", TextToSpeechService::statusSentence(QStringLiteral("12"), QStringLiteral("paid"), QStringLiteral("hi-IN")),
         QStringLiteral("ऑर्डर 12 की स्थिति paid में अपडेट हो गई है")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // QString compares code units, not looks. The nukta case therefore spells its letter as
        // two code points; an editor that joins them into one would make equal-looking text fail.
        EXPECT_EQ(c.actual, c.expected);
    }
}

// Pairs of spaces are replaced in a single pass, so three spaces become two and not one. A bullet
// turns into a comma and long dashes into "-", and the ends are trimmed.
TEST(SpeechSentences, Normalization)
{
    const std::vector<std::pair<QString, QString>> cases{
        {QStringLiteral("A — B – C"), QStringLiteral("A - B - C")},
        {QStringLiteral("• tea"), QStringLiteral(", tea")},
        {QStringLiteral("a  b"), QStringLiteral("a b")},
        {QStringLiteral("a   b"), QStringLiteral("a  b")},
        {QStringLiteral("  padded  "), QStringLiteral("padded")},
    };
    for (const auto &[in, out] : cases)
        EXPECT_EQ(TextToSpeechService::normalizeForSpeech(in), out) << in.toStdString();
}

TEST(SpeechEngineMapping, StoredNumbersReachTheServersRange)
{
    struct Case {
        const char *name;
        int actual;
        int expected;
    };
    // The rate fits (rate - 0.5) * 200, so 0.3 gives -40, and the volume fits volume * 200 - 100.
    // For pitch, half and double the normal value are the two ends. Values beyond a range are held
    // at its end. A rate that is not a number gives the normal rate, and such a volume gives full
    // volume.
    const std::vector<Case> cases{
        {"normal rate", SpeechdEngine::serverRate(0.5), 0},
        {"default rate", SpeechdEngine::serverRate(0.3), -40},
        {"fastest rate", SpeechdEngine::serverRate(1.0), 100},
        {"slowest rate", SpeechdEngine::serverRate(0.1), -80},
        {"rate beyond the range", SpeechdEngine::serverRate(3.0), 100},
        {"rate not a number", SpeechdEngine::serverRate(std::nan("")), 0},
        {"low pitch", SpeechdEngine::serverPitch(0.5), -100},
        {"normal pitch", SpeechdEngine::serverPitch(1.0), 0},
        {"high pitch", SpeechdEngine::serverPitch(2.0), 100},
        {"pitch 0", SpeechdEngine::serverPitch(0.0), -100},
        {"infinite pitch", SpeechdEngine::serverPitch(std::numeric_limits<double>::infinity()), 100},
        {"full volume", SpeechdEngine::serverVolume(1.0), 100},
        {"half volume", SpeechdEngine::serverVolume(0.5), 0},
        {"lowest volume", SpeechdEngine::serverVolume(0.0), -100},
        {"volume not a number", SpeechdEngine::serverVolume(std::nan("")), 100},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.actual, c.expected);
    }
    // A bare "hi" gets India as its region; the other codes just change the dash to an underscore.
    EXPECT_EQ(SpeechdEngine::localeOf(QStringLiteral("hi")), QStringLiteral("hi_IN"));
    EXPECT_EQ(SpeechdEngine::localeOf(QStringLiteral("en-US")), QStringLiteral("en_US"));
    EXPECT_EQ(SpeechdEngine::localeOf(QStringLiteral("en-IN")), QStringLiteral("en_IN"));
}

// The speech service is not a member here: tests first set up the engine's delays and refusals or
// the stored settings, and then build the service over them.
class SpeechServiceTest : public ::testing::Test {
protected:
    SpeechServiceTest() : clock(Timestamp::fromMillis(1'700'000'000'000)), store(makeScratchDir(QStringLiteral("speech")), false)
    {
        runVoid(store.initialize());
    }
    // Passes on the store's own result, so that a test can stop if its starting state was not
    // saved. The lambda writes to ok by reference, which works because runVoid finishes the task
    // before the return.
    bool save(const char *key, const QString &value)
    {
        bool ok = false;
        auto t = [&]() -> QCoro::Task<void> { ok = co_await store.saveString(QString::fromLatin1(key), value); };
        runVoid(t());
        return ok;
    }

    ScopedTestClock clock;
    StorageManager store;
    RecordingSpeechEngine engine;
};

TEST_F(SpeechServiceTest, GapDropsAndOrdersAreSpokenOnce)
{
    TextToSpeechService speech(engine, store);
    runVoid(speech.initialize());
    runVoid(speech.announceNewOrder(order(1)));
    clock.clock().advanceMillis(1000);
    runVoid(speech.announceNewOrder(order(2)));  // dropped by the gap
    EXPECT_EQ(engine.spoken.size(), 1);
    clock.clock().advanceMillis(1000);  // exactly 2 s
    // An order dropped by the gap does not count as spoken; otherwise order 2 would be refused
    // here as a repeat.
    runVoid(speech.announceNewOrder(order(2)));
    EXPECT_EQ(engine.spoken.size(), 2);
    // Well past the gap, so the silence that follows is due to the once-only rule.
    clock.clock().advanceMillis(5000);
    runVoid(speech.announceNewOrder(order(1)));  // already spoken
    EXPECT_EQ(engine.spoken.size(), 2);
    // Empty text is not spoken, and the gap since the last announcement is already over.
    runVoid(speech.announceGeneric(QString()));
    EXPECT_EQ(engine.spoken.size(), 2);
    runVoid(speech.setEnabled(false));
    runVoid(speech.announceStatusUpdate(QStringLiteral("5"), QStringLiteral("paid")));
    EXPECT_EQ(engine.spoken.size(), 2);
}

TEST_F(SpeechServiceTest, AnnouncementsDuringSetUpWaitForTheOneSetUp)
{
    // What one set-up applies to the engine.
    RecordingSpeechEngine alone;
    // A separate engine over the same store records what one undisturbed set-up applies, so the
    // comparison below does not need a list of settings.
    TextToSpeechService once(alone, store);
    runVoid(once.initialize());

    // Keeps the set-up open long enough for the second announcement to arrive in the middle of it.
    engine.initializeDelayMs = 50;
    TextToSpeechService speech(engine, store);
    // A QCoro task starts running when it is called, so both announcements are under way before
    // either is waited for. Waiting for the first before making the second would lose the overlap.
    QCoro::Task<void> first = speech.announceNewOrder(order(1));
    QCoro::Task<void> second = speech.announceNewOrder(order(2));  // arrives while speech is being set up
    runVoid(std::move(first));
    runVoid(std::move(second));
    EXPECT_TRUE(speech.isInitialized());
    EXPECT_EQ(engine.initializeCalls, 1);
    EXPECT_EQ(engine.applied, alone.applied);  // the settings applied once
    EXPECT_EQ(engine.spoken.size(), 1);  // the second order falls within the 2 s gap
}

TEST_F(SpeechServiceTest, StoredEnglishUsIsResetToHindiAtStart)
{
    // Saved before the service starts, because the reset happens during initialize().
    ASSERT_TRUE(save("tts_language", QStringLiteral("en-US")));
    TextToSpeechService speech(engine, store);
    runVoid(speech.initialize());
    EXPECT_EQ(speech.settings().getTtsLanguage(), QStringLiteral("hi-IN"));
    EXPECT_DOUBLE_EQ(speech.settings().getTtsSpeechRate(), 0.3);
    EXPECT_EQ(engine.language, QStringLiteral("hi-IN"));
    // The first four settings are compared in order. What the choice of voice may apply afterwards
    // is left out by mid().
    EXPECT_EQ(engine.applied.mid(0, 4), (QStringList{QStringLiteral("language:hi-IN"), QStringLiteral("rate:0.3"),
                                                      QStringLiteral("volume:1"), QStringLiteral("pitch:1")}));
}

TEST_F(SpeechServiceTest, NoHindiVoiceFallsBackToStoredIndianEnglish)
{
    // The one voice listed is American English, yet the language chosen and stored is en-IN: the
    // fallback does not follow the voice's own locale.
    engine.voiceList = {{QStringLiteral("english"), QStringLiteral("en_US")}};
    TextToSpeechService speech(engine, store);
    runVoid(speech.initialize());
    EXPECT_EQ(speech.settings().getTtsLanguage(), QStringLiteral("en-IN"));
    runVoid(speech.announceNewOrder(order(4)));
    ASSERT_EQ(engine.spoken.size(), 1);
    EXPECT_EQ(engine.spoken[0], QStringLiteral("New order received - Order number 4"));
}

TEST_F(SpeechServiceTest, RefusedHindiLanguageTriesTheHindiVoicesInOrder)
{
    // Either sign marks a voice as Hindi: the first has the locale hi_IN, the second just the word
    // in its name, with a locale that says nothing.
    engine.voiceList = {{QStringLiteral("first"), QStringLiteral("hi_IN")}, {QStringLiteral("Hindi second"), QStringLiteral("xx")}};
    engine.refusedLanguages = {QStringLiteral("hi-IN")};
    engine.refusedVoices = {QStringLiteral("first")};
    TextToSpeechService speech(engine, store);
    runVoid(speech.initialize());
    // The engine records an attempt even when it refuses it, so this shows that the first voice
    // was tried before the second was accepted.
    EXPECT_TRUE(engine.applied.contains(QStringLiteral("voice:first")));
    EXPECT_EQ(engine.applied.last(), QStringLiteral("voice:Hindi second"));
    // Refusing the language code does not count as having no Hindi: a Hindi voice was found, so
    // the setting stays.
    EXPECT_EQ(speech.settings().getTtsLanguage(), QStringLiteral("hi-IN"));
}

TEST_F(SpeechServiceTest, TheFirstAnnouncementDoesNotWaitForTheVoicesToBeListed)
{
    // Listing the voices can take the speech server seconds; the first order
    // is spoken in the stored language meanwhile, and the choice of voice
    // ends afterwards.
    engine.voicesDelayMs = 300;
    TextToSpeechService speech(engine, store);
    // The service waits at most this many milliseconds for the choice of voice. 50 is well below
    // the listing's 300, so the announcement has to go ahead without it.
    speech.setVoiceChoiceWait(50);
    runVoid(speech.announceNewOrder(order(1)));
    EXPECT_TRUE(speech.isInitialized());
    ASSERT_EQ(engine.spoken.size(), 1);
    EXPECT_EQ(engine.language, QStringLiteral("hi-IN"));
    EXPECT_EQ(engine.voiceListings, 1);
    // One listing asked for and none answered: the order was spoken while the list was still on
    // its way.
    EXPECT_EQ(engine.voiceListingsAnswered, 0);
    // Waits for the rest of the choice, so that the late answer is checked and does not arrive
    // after the test's objects are gone.
    runVoid(speech.voiceChosen());
    EXPECT_EQ(engine.voiceListingsAnswered, 1);
    EXPECT_EQ(speech.settings().getTtsLanguage(), QStringLiteral("hi-IN"));
}

TEST_F(SpeechServiceTest, AQuickVoiceListDecidesTheLanguageOfTheFirstAnnouncement)
{
    // A server without Hindi has few voices, listed before the first order
    // is spoken: it is spoken in Indian English, not in Hindi that no voice
    // can say.
    engine.voiceList = {{QStringLiteral("english"), QStringLiteral("en_US")}};
    engine.voicesDelayMs = 20;
    TextToSpeechService speech(engine, store);
    // Far longer than the 20 ms listing, so a slow machine does not run out the wait and speak in
    // Hindi after all.
    speech.setVoiceChoiceWait(60 * 1000);
    runVoid(speech.announceNewOrder(order(4)));
    EXPECT_EQ(engine.voiceListingsAnswered, 1);
    ASSERT_EQ(engine.spoken.size(), 1);
    EXPECT_EQ(engine.spoken[0], QStringLiteral("New order received - Order number 4"));
    EXPECT_EQ(speech.settings().getTtsLanguage(), QStringLiteral("en-IN"));
}

TEST_F(SpeechServiceTest, VoicesThatCannotBeListedLeaveTheLanguageAlone)
{
    // Not knowing the voices is not knowing there is no Hindi one: the
    // stored language is not turned into Indian English for good.
    engine.failVoices = true;
    TextToSpeechService speech(engine, store);
    runVoid(speech.initialize());
    // Lets the failed choice come to its end first; checking earlier could pass just because
    // nothing had been decided yet.
    runVoid(speech.voiceChosen());
    EXPECT_EQ(engine.voiceListings, 1);
    EXPECT_EQ(speech.settings().getTtsLanguage(), QStringLiteral("hi-IN"));
    // hi-IN is the default here and not a stored value: the failure must not write a language to
    // the store either.
    EXPECT_FALSE(store.containsKey(QStringLiteral("tts_language")));
    runVoid(speech.announceNewOrder(order(4)));
    ASSERT_EQ(engine.spoken.size(), 1);
    // Spoken in Hindi: a failed listing does not keep the service from speaking.
    EXPECT_EQ(engine.spoken[0], QStringLiteral("नया ऑर्डर आया - ऑर्डर नंबर 4"));
}

TEST_F(SpeechServiceTest, FailedEngineLeavesServiceQuietUntilRetried)
{
    engine.failInitialize = true;
    TextToSpeechService speech(engine, store);
    // The engine's failure does not come out as an exception; the service simply stays
    // uninitialized.
    runVoid(speech.initialize());
    EXPECT_FALSE(speech.isInitialized());
    runVoid(speech.announceNewOrder(order(1)));
    EXPECT_TRUE(engine.spoken.isEmpty());
    engine.failInitialize = false;
    // The test sentence tries the set-up again, which succeeds now that the engine no longer
    // fails.
    runVoid(speech.testTTS());
    EXPECT_TRUE(speech.isInitialized());
    // The test sentence is the whole list: order 1, announced while the engine was failing, is not
    // made up for later.
    EXPECT_EQ(engine.spoken, QStringList{QStringLiteral("यह एक परीक्षण संदेश है")});
}

TEST_F(SpeechServiceTest, ResetsAndIntegerNumbersInTheStore)
{
    TextToSpeechService speech(engine, store);
    runVoid(speech.initialize());
    bool ok = false;
    // Runs the reset and keeps its result, since runVoid returns none.
    auto reset = [&]() -> QCoro::Task<void> { ok = co_await speech.resetToHindiDefaults(); };
    runVoid(reset());
    EXPECT_TRUE(ok);
    // The reset stores 0.5, not the 0.3 that applies when no rate has been stored.
    EXPECT_DOUBLE_EQ(speech.settings().getTtsSpeechRate(), 0.5);
    // Saved as an integer and read back as 2.0. The service is already running, so the getter also
    // has to see a value stored after the set-up.
    auto saveInt = [&]() -> QCoro::Task<void> { co_await store.saveInt(QStringLiteral("tts_pitch"), 2); };
    runVoid(saveInt());
    EXPECT_DOUBLE_EQ(speech.settings().getTtsPitch(), 2.0);
}

}  // namespace
