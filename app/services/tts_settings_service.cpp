/*
 * Keeps the five speech settings under fixed keys in a StorageManager that it only refers to. The
 * getters read at once and put a default in place of a missing value, the setters return the
 * store's own save task, and a reset writes all five keys in turn. Nothing is cached here, so a
 * getter shows what the store holds at that moment. Of these methods initialize alone opens the
 * store, and a reset refuses to run before that.
 */
#include "app/services/tts_settings_service.h"

#include "app/utils/log.h"
#include "app/utils/storage_manager.h"

namespace quorvel {

namespace {

// Renaming a key leaves the value saved under the old name behind, and the getter falls back to
// its default.
const QString kEnabled = QStringLiteral("tts_enabled");
const QString kLanguage = QStringLiteral("tts_language");
const QString kRate = QStringLiteral("tts_speech_rate");
const QString kVolume = QStringLiteral("tts_volume");
const QString kPitch = QStringLiteral("tts_pitch");

// A whole number written by hand or by another tool ("1") counts as well.
double numberOr(const StorageManager &store, const QString &key, double fallback)
{
    // The test is for presence, so a stored 0 is returned as it is and does not turn into the
    // fallback.
    if (const auto value = store.getDouble(key))
        return *value;
    if (const auto value = store.getInt(key))
        return static_cast<double>(*value);
    return fallback;
}

}  // namespace

TTSSettingsService::TTSSettingsService(StorageManager &store) : m_store(store) {}

QCoro::Task<void> TTSSettingsService::initialize()
{
    // After a failed opening the store is still not ready, so a later call gets past this line and
    // tries again.
    if (m_store.isReady())
        co_return;
    try {
        co_await m_store.initialize();
    } catch (const std::exception &e) {
        log::warning(QStringLiteral("Speech settings could not be opened: %1").arg(QString::fromUtf8(e.what())));
    }
}

bool TTSSettingsService::isReady() const { return m_store.isReady(); }

bool TTSSettingsService::getTtsEnabled() const { return m_store.getBool(kEnabled).value_or(kDefaultEnabled); }
QString TTSSettingsService::getTtsLanguage() const { return m_store.getString(kLanguage).value_or(defaultLanguage()); }
double TTSSettingsService::getTtsSpeechRate() const { return numberOr(m_store, kRate, kDefaultRate); }
double TTSSettingsService::getTtsVolume() const { return numberOr(m_store, kVolume, kDefaultVolume); }
double TTSSettingsService::getTtsPitch() const { return numberOr(m_store, kPitch, kDefaultPitch); }

QCoro::Task<bool> TTSSettingsService::setTtsEnabled(bool enabled) { return m_store.saveBool(kEnabled, enabled); }
QCoro::Task<bool> TTSSettingsService::setTtsLanguage(QString language) { return m_store.saveString(kLanguage, language); }
QCoro::Task<bool> TTSSettingsService::setTtsSpeechRate(double rate) { return m_store.saveDouble(kRate, rate); }
QCoro::Task<bool> TTSSettingsService::setTtsVolume(double volume) { return m_store.saveDouble(kVolume, volume); }
QCoro::Task<bool> TTSSettingsService::setTtsPitch(double pitch) { return m_store.saveDouble(kPitch, pitch); }

QList<QPair<QString, QString>> TTSSettingsService::getAvailableLanguages()
{
    // The first code is the same text as defaultLanguage(); a change to one needs the other
    // changed too.
    return {{QStringLiteral("hi-IN"), QStringLiteral("Hindi (India) - Default")},
            {QStringLiteral("en-US"), QStringLiteral("English (US)")}};
}

QCoro::Task<bool> TTSSettingsService::resetToDefaults() { return reset(kDefaultRate); }
QCoro::Task<bool> TTSSettingsService::resetToHindiDefaults() { return reset(0.5); }

QCoro::Task<bool> TTSSettingsService::reset(double rate)
{
    if (!m_store.isReady())
        co_return false;
    bool ok = co_await m_store.saveBool(kEnabled, kDefaultEnabled);
    // The save stands to the left of && so that it runs even when ok is already false. If the
    // language fails to save, rate, volume and pitch are still written and the result is false.
    ok = co_await m_store.saveString(kLanguage, defaultLanguage()) && ok;
    ok = co_await m_store.saveDouble(kRate, rate) && ok;
    ok = co_await m_store.saveDouble(kVolume, kDefaultVolume) && ok;
    ok = co_await m_store.saveDouble(kPitch, kDefaultPitch) && ok;
    co_return ok;
}

}  // namespace quorvel
