#pragma once

#include "app/models/order.h"
#include "app/services/speech_engine.h"
#include "app/services/tts_settings_service.h"
#include "app/utils/timestamp.h"

#include <QCoro/QCoroTask>
#include <QFuture>
#include <QSet>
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

    // One instance per process over the shared preference store and the Qt
    // speech engine.
    static TextToSpeechService &instance();
    TextToSpeechService(SpeechEngine &engine, StorageManager &store);

    // Sets speech up (on the engine's own thread, about a second of CPU with
    // speech-dispatcher): by the first announcement to be spoken, or by the
    // voice settings page, never at start.
    QCoro::Task<void> initialize();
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

    QList<SpeechVoice> getAllAvailableVoices();
    QList<SpeechVoice> getAvailableVoices();
    bool isHindiVoiceAvailable();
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
    QCoro::Task<void> loadAndApplySettings();
    QCoro::Task<void> setBestHindiVoice();
    void setBestIndianEnglishVoice();

    SpeechEngine &m_engine;
    TTSSettingsService m_settings;
    bool m_initialized = false;
    bool m_settingsLoaded = false;
    // Finishes when the set-up under way ends: later callers wait for it
    // rather than set up again.
    std::optional<QFuture<void>> m_settingUp;
    QSet<int64_t> m_announcedOrders;
    std::optional<Timestamp> m_lastAnnouncement;
};

}  // namespace quorvel
