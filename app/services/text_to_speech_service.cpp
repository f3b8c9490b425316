/*
 * Turns order events into spoken sentences and keeps the speech engine in line with the stored
 * speech settings. An announcement first loads the settings, sets up the engine if speech is on,
 * and gives the voice choice a limited time; then it checks its conditions, builds a sentence in
 * the stored language and hands it to the engine. Choosing a voice runs on in the background,
 * because listing voices can be slow. Coroutines here can outlive a wait during which the service
 * goes away, so the voice choice checks a weak reference before it touches members again. Failures
 * of the engine are mostly logged, so that an order still goes through without sound.
 */
#include "app/services/text_to_speech_service.h"

#include "app/services/speechd_engine.h"
#include "app/utils/clock.h"
#include "app/utils/log.h"
#include "app/utils/signal_wait.h"
#include "app/utils/storage_manager.h"

#include <QCoro/QCoroFuture>
#include <QFutureWatcher>
#include <QMap>
#include <QPromise>

namespace quorvel {

namespace {

// Compared exactly, including case: any other spelling gets the English sentences and no search
// for a Hindi voice.
const QString kHindi = QStringLiteral("hi-IN");

QString describe(const std::exception &e) { return QString::fromUtf8(e.what()); }

}  // namespace

// The engine is built before the service that refers to it, and so is destroyed after it.
TextToSpeechService &TextToSpeechService::instance()
{
    static SpeechdEngine engine;
    static TextToSpeechService service(engine, StorageManager::instance());
    return service;
}

TextToSpeechService::TextToSpeechService(SpeechEngine &engine, StorageManager &store) : m_engine(engine), m_settings(store) {}

QCoro::Task<void> TextToSpeechService::initialize()
{
    if (m_initialized)
        co_return;
    // Callers that arrive during a set-up share its outcome. The future is copied because the
    // member is cleared when the set-up ends. Waiting does not throw if the set-up failed, so
    // callers must look at m_initialized afterwards.
    if (m_settingUp) {
        const QFuture<void> running = *m_settingUp;
        co_await running;
        co_return;
    }
    QPromise<void> setUp;
    setUp.start();
    m_settingUp = setUp.future();
    try {
        // The stored values must be loaded before they are applied, and the engine must be ready
        // to take them. A failure at any of these steps leaves m_initialized false, so a later
        // call tries again.
        co_await loadSettings();
        co_await m_engine.initialize();
        applySettings();
        m_initialized = true;
    } catch (const std::exception &e) {
        log::error(QStringLiteral("Speech could not be set up: %1").arg(describe(e)));
    }
    // Cleared before the promise is finished: a waiter that resumes and asks again would otherwise
    // find the ended attempt and return without a new try.
    m_settingUp.reset();
    setUp.finish();
    if (m_initialized)
        startVoiceChoice();
}

void TextToSpeechService::startVoiceChoice()
{
    // The promise is shared with the coroutine so that it can be finished even if the service has
    // gone. The pointer, the weak reference and the promise are passed as parameters, not
    // captured, because parameters are kept in the coroutine's frame while the lambda object dies
    // at the end of the statement.
    auto done = std::make_shared<QPromise<void>>();
    done->start();
    m_choosingVoice = done->future();
    // Runs on by itself; the first announcement is spoken meanwhile in the
    // stored language.
    [](TextToSpeechService *self, std::weak_ptr<bool> alive, std::shared_ptr<QPromise<void>> done) -> QCoro::Task<void> {
        try {
            co_await self->chooseVoice();
        } catch (const std::exception &e) {
            log::warning(QStringLiteral("No voice could be chosen: %1").arg(describe(e)));
        }
        // The member may be touched only while the service lives.
        if (!alive.expired())
            self->m_choosingVoice.reset();
        done->finish();
    }(this, m_alive, done);
}

// Waits for the voice choice without a time limit, unlike waitForVoiceChoice(), which
// announcements use.
QCoro::Task<void> TextToSpeechService::voiceChosen()
{
    if (!m_choosingVoice)
        co_return;
    const QFuture<void> running = *m_choosingVoice;
    co_await running;
}

QCoro::Task<void> TextToSpeechService::loadSettings()
{
    co_await m_settings.initialize();
    if (m_settingsLoaded)
        co_return;
    // Set before the first write is awaited, so an overlapping caller does not repeat the reset
    // below. A choice of en-US made later in the same run is therefore left alone.
    m_settingsLoaded = true;
    // A choice of English (US) lasts until the next start.
    if (m_settings.getTtsLanguage() == QStringLiteral("en-US")) {
        co_await m_settings.setTtsLanguage(kHindi);
        co_await m_settings.setTtsSpeechRate(TTSSettingsService::kDefaultRate);
        co_await m_settings.setTtsVolume(TTSSettingsService::kDefaultVolume);
        co_await m_settings.setTtsPitch(TTSSettingsService::kDefaultPitch);
    }
}

// Callers must check their conditions after this returns, not before: the set-up may have failed,
// and speech may have been switched off during the wait.
QCoro::Task<void> TextToSpeechService::prepareToSpeak()
{
    co_await loadSettings();
    // Speech is set up by the first announcement that is to be spoken.
    if (isEnabled() && !m_initialized)
        co_await initialize();
    co_await waitForVoiceChoice();
}

QCoro::Task<void> TextToSpeechService::waitForVoiceChoice()
{
    if (!m_choosingVoice)
        co_return;
    // Running out of time ends only this wait. The choice itself carries on and can still change
    // the voice for later texts.
    QFutureWatcher<void> watcher;
    const QFuture<void> running = *m_choosingVoice;
    watcher.setFuture(running);
    const std::chrono::milliseconds limit(m_voiceChoiceWaitMs);
    const bool chosen = co_await SignalWait(&watcher, &QFutureWatcherBase::finished, limit, running.isFinished());
    if (!chosen)
        log::plain(QStringLiteral("Speaking before the voices are listed, in the stored language"));
}

// Unlike the first set-up, this returns only once the voice has been chosen.
QCoro::Task<void> TextToSpeechService::loadAndApplySettings()
{
    applySettings();
    co_await chooseVoice();
}

// The result of setting the language is ignored here, since chooseVoice() deals with a language
// the engine refuses.
void TextToSpeechService::applySettings()
{
    m_engine.setLanguage(m_settings.getTtsLanguage());
    m_engine.setSpeechRate(m_settings.getTtsSpeechRate());
    m_engine.setVolume(m_settings.getTtsVolume());
    m_engine.setPitch(m_settings.getTtsPitch());
}

// American English is treated like Indian English. Any other language keeps what applySettings()
// gave the engine.
QCoro::Task<void> TextToSpeechService::chooseVoice()
{
    const QString language = m_settings.getTtsLanguage();
    if (language == kHindi)
        co_await setBestHindiVoice();
    else if (language == QStringLiteral("en-US") || language == QStringLiteral("en-IN"))
        co_await setBestIndianEnglishVoice();
}

bool TextToSpeechService::isHindiVoice(const SpeechVoice &voice)
{
    // Both separators are accepted, so "hi-IN" and "hi_IN" match. A bare "hi" does not, unless the
    // name contains "hindi".
    const QString locale = voice.locale.toLower();
    return locale.contains(QStringLiteral("hi-in")) || locale.contains(QStringLiteral("hi_in"))
        || voice.name.toLower().contains(QStringLiteral("hindi"));
}

QCoro::Task<void> TextToSpeechService::setBestHindiVoice()
{
    // Taken before the first wait, while the service is certain to exist.
    const std::weak_ptr<bool> alive = m_alive;
    QList<SpeechVoice> voices;
    try {
        voices = co_await m_engine.voices();
    } catch (const std::exception &e) {
        // Not knowing the voices is not knowing there is no Hindi one: the
        // stored language stays, and the next set-up looks again.
        log::warning(QStringLiteral("Voices could not be listed; the language stays Hindi: %1").arg(describe(e)));
        co_return;
    }
    // The listing can take seconds: the service may be gone, or the language
    // chosen anew, by its end.
    if (alive.expired() || m_settings.getTtsLanguage() != kHindi)
        co_return;
    QList<SpeechVoice> hindi;
    for (const auto &voice : voices) {
        if (isHindiVoice(voice))
            hindi.append(voice);
    }
    // The language alone is tried first, then each Hindi voice in listed order until one is
    // accepted. If the engine refuses them all, the code falls through to English just as if there
    // were none.
    if (!hindi.isEmpty()) {
        if (m_engine.setLanguage(kHindi))
            co_return;
        for (const auto &voice : hindi) {
            if (m_engine.setVoice(voice))
                co_return;
        }
    }
    log::warning(QStringLiteral("No Hindi voice is installed; announcements are in English"));
    const QString english = QStringLiteral("en-IN");
    // The switch to English is stored, so later announcements also build English sentences. The
    // default rate and pitch below go to the engine only, and the stored ones stay as they were.
    co_await m_settings.setTtsLanguage(english);
    if (alive.expired())
        co_return;
    m_engine.setLanguage(english);
    m_engine.setSpeechRate(TTSSettingsService::kDefaultRate);
    m_engine.setPitch(TTSSettingsService::kDefaultPitch);
}

QCoro::Task<void> TextToSpeechService::setBestIndianEnglishVoice()
{
    // When the engine accepts the language there is no need for the slow listing. Otherwise the
    // first English voice it accepts is used, and if there is none, the engine is left as it is.
    // The stored language does not change.
    if (m_engine.setLanguage(QStringLiteral("en-IN")))
        co_return;
    const std::weak_ptr<bool> alive = m_alive;
    const QList<SpeechVoice> voices = co_await getAvailableVoices();
    if (alive.expired())
        co_return;
    for (const auto &voice : voices) {
        if (voice.locale.toLower().contains(QStringLiteral("en")) && m_engine.setVoice(voice))
            co_return;
    }
}

QCoro::Task<void> TextToSpeechService::setEnabled(bool enabled) { co_await m_settings.setTtsEnabled(enabled); }

// The code is taken by value because a reference could dangle across the waits. Choosing Hindi
// also resets rate and pitch, in the store and the engine, but keeps the volume. No voice search
// is started.
QCoro::Task<void> TextToSpeechService::setLanguage(QString code)
{
    co_await m_settings.setTtsLanguage(code);
    m_engine.setLanguage(code);
    if (code == kHindi) {
        co_await m_settings.setTtsSpeechRate(TTSSettingsService::kDefaultRate);
        co_await m_settings.setTtsPitch(TTSSettingsService::kDefaultPitch);
        m_engine.setSpeechRate(TTSSettingsService::kDefaultRate);
        m_engine.setPitch(TTSSettingsService::kDefaultPitch);
    }
}

QCoro::Task<void> TextToSpeechService::setSpeechRate(double rate)
{
    co_await m_settings.setTtsSpeechRate(rate);
    m_engine.setSpeechRate(rate);
}

QCoro::Task<void> TextToSpeechService::setVolume(double volume)
{
    co_await m_settings.setTtsVolume(volume);
    m_engine.setVolume(volume);
}

QCoro::Task<void> TextToSpeechService::setPitch(double pitch)
{
    co_await m_settings.setTtsPitch(pitch);
    m_engine.setPitch(pitch);
}

// An empty list can mean either no voices or a failed listing. setBestHindiVoice() asks the engine
// directly because it has to tell the two apart.
QCoro::Task<QList<SpeechVoice>> TextToSpeechService::getAllAvailableVoices()
{
    try {
        QList<SpeechVoice> voices = co_await m_engine.voices();
        co_return voices;
    } catch (const std::exception &e) {
        log::warning(QStringLiteral("Voices could not be listed: %1").arg(describe(e)));
    }
    co_return QList<SpeechVoice>();
}

// A voice is kept if either its locale or its name matches, ignoring case. One with locale "en_GB"
// passes when it is named "English (Great Britain)", but not when its name is just "Alan".
QCoro::Task<QList<SpeechVoice>> TextToSpeechService::getAvailableVoices()
{
    static const QStringList kLocaleParts{QStringLiteral("hi-in"), QStringLiteral("hi_in"), QStringLiteral("en-us"),
                                          QStringLiteral("en_us"), QStringLiteral("en-in"), QStringLiteral("en_in")};
    static const QStringList kNameParts{QStringLiteral("hindi"), QStringLiteral("india"), QStringLiteral("english"),
                                        QStringLiteral("us")};
    QList<SpeechVoice> out;
    const QList<SpeechVoice> voices = co_await getAllAvailableVoices();
    for (const auto &voice : voices) {
        const QString locale = voice.locale.toLower();
        const QString name = voice.name.toLower();
        const bool match = std::any_of(kLocaleParts.begin(), kLocaleParts.end(), [&](const QString &p) { return locale.contains(p); })
                        || std::any_of(kNameParts.begin(), kNameParts.end(), [&](const QString &p) { return name.contains(p); });
        if (match)
            out.append(voice);
    }
    co_return out;
}

// Also false when the voices could not be listed.
QCoro::Task<bool> TextToSpeechService::isHindiVoiceAvailable()
{
    const QList<SpeechVoice> voices = co_await getAllAvailableVoices();
    co_return std::any_of(voices.begin(), voices.end(), &TextToSpeechService::isHindiVoice);
}

bool TextToSpeechService::setSpecificVoice(const QString &name, const QString &locale)
{
    try {
        return m_engine.setVoice({name, locale});
    } catch (const std::exception &e) {
        log::warning(QStringLiteral("Voice %1 could not be chosen: %2").arg(name, describe(e)));
        return false;
    }
}

QCoro::Task<void> TextToSpeechService::testVoice(QString name, QString locale, QString text)
{
    if (!m_initialized)
        co_await initialize();
    // speak() drops texts while speech is off, so testing a voice switches it on, and it stays on
    // afterwards.
    if (!isEnabled())
        co_await setEnabled(true);
    if (!setSpecificVoice(name, locale))
        co_return;
    speak(text);
}

// Neither checks nor marks the announcement gap, so a test is never held back by an announcement
// and never delays one.
QCoro::Task<void> TextToSpeechService::testTTS()
{
    if (!m_initialized)
        co_await initialize();
    co_await waitForVoiceChoice();
    speak(testSentence(m_settings.getTtsLanguage()));
}

QCoro::Task<bool> TextToSpeechService::resetToDefaults()
{
    const bool ok = co_await m_settings.resetToDefaults();
    // Before speech is set up the set-up applies them.
    if (ok && m_initialized)
        co_await loadAndApplySettings();
    co_return ok;
}

QCoro::Task<bool> TextToSpeechService::resetToHindiDefaults()
{
    const bool ok = co_await m_settings.resetToHindiDefaults();
    // Before speech is set up the set-up applies them.
    if (ok && m_initialized)
        co_await loadAndApplySettings();
    co_return ok;
}

// Integer division drops the part below a millisecond: 2,500,900 microseconds count as 2500. The
// first announcement always passes. One that comes too soon is dropped, not queued.
bool TextToSpeechService::gapAllows() const
{
    return !m_lastAnnouncement || (Clock::current().now().micros() - m_lastAnnouncement->micros()) / 1000 >= kGapMillis;
}

void TextToSpeechService::markAnnounced() { m_lastAnnouncement = Clock::current().now(); }

QCoro::Task<void> TextToSpeechService::announceNewOrder(Order order)
{
    co_await prepareToSpeak();
    // Nothing is awaited between this check and markAnnounced(), so two announcements overlapping
    // on one thread cannot both pass the gap.
    if (!isEnabled() || !m_initialized || !gapAllows() || m_announcedOrders.contains(order.id))
        co_return;
    speak(newOrderSentence(order, m_settings.getTtsLanguage()));
    // Recorded only once handed to speak(), so an order dropped because of the gap can still be
    // announced if it is offered again.
    m_announcedOrders.insert(order.id);
    markAnnounced();
}

QCoro::Task<void> TextToSpeechService::announceNewItems(std::vector<OrderItem> items, Order order)
{
    co_await prepareToSpeak();
    // There is no check for repeats, since the same order can gain items several times.
    if (!isEnabled() || !m_initialized || items.empty() || !gapAllows())
        co_return;
    speak(newItemsSentence(items, order, m_settings.getTtsLanguage()));
    markAnnounced();
}

QCoro::Task<void> TextToSpeechService::announceStatusUpdate(QString orderReference, QString status)
{
    co_await prepareToSpeak();
    if (!isEnabled() || !m_initialized || !gapAllows())
        co_return;
    speak(statusSentence(orderReference, status, m_settings.getTtsLanguage()));
    markAnnounced();
}

QCoro::Task<void> TextToSpeechService::announceGeneric(QString text)
{
    co_await prepareToSpeak();
    if (!isEnabled() || !m_initialized || text.isEmpty() || !gapAllows())
        co_return;
    speak(text);
    markAnnounced();
}

void TextToSpeechService::speak(const QString &text)
{
    if (!isEnabled() || text.isEmpty())
        return;
    // Engine errors end here, so callers go on to mark the announcement even when nothing was
    // heard.
    try {
        m_engine.speak(normalizeForSpeech(text));
    } catch (const std::exception &e) {
        log::warning(QStringLiteral("Speech failed: %1").arg(describe(e)));
    }
}

QString TextToSpeechService::normalizeForSpeech(const QString &text)
{
    QString s = text;
    s.replace(QChar(0x2014), QLatin1Char('-'));
    s.replace(QChar(0x2013), QLatin1Char('-'));
    s.replace(QChar(0x2022), QLatin1Char(','));
    // Works in a single pass, so two spaces become one but four become two.
    s.replace(QStringLiteral("  "), QStringLiteral(" "));
    return s.trimmed();
}

QString TextToSpeechService::itemPhrases(const std::vector<OrderItem> &items, bool hindi)
{
    // The list keeps the order in which names first appear, which the map, sorted by key, would
    // lose. For example, 1 "Tea", 1 "Naan" and 2 "tea" give "3 teas, one naan".
    QStringList names;
    QMap<QString, int64_t> totals;
    for (const auto &item : items) {
        const QString name = item.productName ? item.productName->toLower() : QStringLiteral("unknown item");
        if (!totals.contains(name))
            names.append(name);
        totals[name] += item.quantity;
    }
    QStringList phrases;
    for (const QString &name : names) {
        const int64_t total = totals.value(name);
        // Only a total of exactly one is put into words, in Hindi or English. Other totals are
        // digits with an "s" added to the name, in both languages.
        if (total == 1)
            phrases.append((hindi ? QStringLiteral("एक ") : QStringLiteral("one ")) + name);
        else
            phrases.append(QStringLiteral("%1 %2s").arg(total).arg(name));
    }
    return phrases.join(QStringLiteral(", "));
}

QString TextToSpeechService::newOrderSentence(const Order &order, const QString &language)
{
    const bool hindi = language == kHindi;
    QString sentence = (hindi ? QStringLiteral("नया ऑर्डर आया - ऑर्डर नंबर ") : QStringLiteral("New order received - Order number "))
                     + QString::number(order.orderNumber);
    // Order 42 with two teas ends in "42 - 2 teas"; without items the sentence stops after the
    // number.
    if (!order.items.empty())
        sentence += QStringLiteral(" - ") + itemPhrases(order.items, hindi);
    return sentence;
}

// Expects at least one item, or the sentence would end in a bare dash; announceNewItems() turns
// away an empty list beforehand.
QString TextToSpeechService::newItemsSentence(const std::vector<OrderItem> &items, const Order &order, const QString &language)
{
    const bool hindi = language == kHindi;
    const QString number = QString::number(order.orderNumber);
    if (hindi)
        return QStringLiteral("ऑर्डर ") + number + QStringLiteral(" में नए आइटम जोड़े गए - ") + itemPhrases(items, true);
    return QStringLiteral("New items added to order ") + number + QStringLiteral(" - ") + itemPhrases(items, false);
}

// The status is inserted as given, without translation, so a Hindi sentence can contain an English
// status word.
QString TextToSpeechService::statusSentence(const QString &orderReference, const QString &status, const QString &language)
{
    if (language == kHindi)
        return QStringLiteral("ऑर्डर ") + orderReference + QStringLiteral(" की स्थिति ") + status + QStringLiteral(" में अपडेट हो गई है");
    return QStringLiteral("Order ") + orderReference + QStringLiteral(" status updated to ") + status;
}

QString TextToSpeechService::testSentence(const QString &language)
{
    return language == kHindi ? QStringLiteral("यह एक परीक्षण संदेश है") : QStringLiteral("This is a test message");
}

}  // namespace quorvel
