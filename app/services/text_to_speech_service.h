#pragma once

#include "app/models/order.h"
#include "app/services/speech_engine.h"
#include "app/services/tts_settings_service.h"
#include "app/utils/timestamp.h"

#include <QCoro/QCoroTask>
#include <QFuture>
#include <QSet>
#include <memory>
#include <optional>
#include <vector>

namespace quorvel {

// Spoken announcements of new orders, new items and status changes, in Hindi
// or English by the stored language.
//
// An announcement handed over less than 2 s after the previous one is
// dropped; each new order is spoken once per run. No operation fails: every
// failure inside ends the operation quietly.
class TextToSpeechService {
public:
    static constexpr int64_t kGapMillis = 2000;

    // One instance per process over the shared preference store and
    // speech-dispatcher.
    static TextToSpeechService &instance();
    TextToSpeechService(SpeechEngine &engine, StorageManager &store);

    // Sets speech up (connects on the engine's own thread) and applies the
    // stored settings: by the first announcement to be spoken, or by the
    // voice settings page, never at start. The best voice for the stored
    // language is chosen after that, without holding up the announcement
    // (listing the voices can take the server a second or more).
    QCoro::Task<void> initialize();
    // Finishes once the voice choice that the set-up started has ended (at
    // once when none runs).
    QCoro::Task<void> voiceChosen();
    // How long an announcement waits for that voice choice before it is
    // spoken in the stored language anyway: a short list (a server without
    // Hindi has few voices) is read by then; espeak-ng's 13,000 take the
    // server a second or more, and it has Hindi.
    void setVoiceChoiceWait(int ms) { m_voiceChoiceWaitMs = ms; }
    static constexpr int kVoiceChoiceWaitMs = 100;
    // Opens the stored settings, once per run: a choice of English (US) is
    // put back to Hindi.
    QCoro::Task<void> loadSettings();
    bool isInitialized() const { return m_initialized; }
    bool isEnabled() const { return m_settings.getTtsEnabled(); }
    TTSSettingsService &settings() { return m_settings; }

    QCoro::Task<void> setEnabled(bool enabled);
    QCoro::Task<void> setLanguage(QString code);
    QCoro::Task<void> setSpeechRate(double rate);
    QCoro::Task<void> setVolume(double volume);
    QCoro::Task<void> setPitch(double pitch);

    QCoro::Task<QList<SpeechVoice>> getAllAvailableVoices();
    QCoro::Task<QList<SpeechVoice>> getAvailableVoices();
    QCoro::Task<bool> isHindiVoiceAvailable();
    bool setSpecificVoice(const QString &name, const QString &locale);
    QCoro::Task<void> testVoice(QString name, QString locale, QString text);
    QCoro::Task<void> testTTS();
    QCoro::Task<bool> resetToDefaults();
    QCoro::Task<bool> resetToHindiDefaults();

    QCoro::Task<void> announceNewOrder(Order order);
    QCoro::Task<void> announceNewItems(std::vector<OrderItem> items, Order order);
    QCoro::Task<void> announceStatusUpdate(QString orderReference, QString status);
    QCoro::Task<void> announceGeneric(QString text);

    // The sentences, Hindi only for exactly "hi-IN".
    static QString newOrderSentence(const Order &order, const QString &language);
    static QString newItemsSentence(const std::vector<OrderItem> &items, const Order &order, const QString &language);
    static QString statusSentence(const QString &orderReference, const QString &status, const QString &language);
    static QString testSentence(const QString &language);
    static QString itemPhrases(const std::vector<OrderItem> &items, bool hindi);
    // What the engine is given: dashes to "-", bullets to ",", pairs of
    // spaces to one in one pass, trimmed.
    static QString normalizeForSpeech(const QString &text);
    static bool isHindiVoice(const SpeechVoice &voice);

private:
    bool gapAllows() const;
    void markAnnounced();
    void speak(const QString &text);
    // Loads the settings and, when speech is switched on, sets it up.
    QCoro::Task<void> prepareToSpeak();
    // Waits for the voice choice under way, at most m_voiceChoiceWaitMs.
    QCoro::Task<void> waitForVoiceChoice();
    QCoro::Task<void> loadAndApplySettings();
    // Hands language, rate, volume and pitch to the engine.
    void applySettings();
    // The best voice for the stored language.
    QCoro::Task<void> chooseVoice();
    void startVoiceChoice();
    QCoro::Task<void> setBestHindiVoice();
    QCoro::Task<void> setBestIndianEnglishVoice();

    SpeechEngine &m_engine;
    TTSSettingsService m_settings;
    bool m_initialized = false;
    bool m_settingsLoaded = false;
    // Finishes when the set-up under way ends: later callers wait for it
    // rather than set up again.
    std::optional<QFuture<void>> m_settingUp;
    // Finishes when the voice choice started by the set-up ends.
    std::optional<QFuture<void>> m_choosingVoice;
    int m_voiceChoiceWaitMs = kVoiceChoiceWaitMs;
    // Gone with the service: what resumes after it went touches nothing.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    QSet<int64_t> m_announcedOrders;
    std::optional<Timestamp> m_lastAnnouncement;
};

}  // namespace quorvel
