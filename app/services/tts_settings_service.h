#pragma once

#include <QCoro/QCoroTask>
#include <QList>
#include <QPair>
#include <QString>

namespace quorvel {

class StorageManager;

// The stored speech settings, with their defaults whenever the store is not
// open or a key is missing.
class TTSSettingsService {
public:
    static constexpr bool kDefaultEnabled = true;
    static constexpr double kDefaultRate = 0.3;
    static constexpr double kDefaultVolume = 1.0;
    static constexpr double kDefaultPitch = 1.0;
    static QString defaultLanguage() { return QStringLiteral("hi-IN"); }

    explicit TTSSettingsService(StorageManager &store);

    // Opens the store once; a failure leaves the service not ready.
    QCoro::Task<void> initialize();
    bool isReady() const;

    bool getTtsEnabled() const;
    QString getTtsLanguage() const;
    double getTtsSpeechRate() const;
    double getTtsVolume() const;
    double getTtsPitch() const;
    QCoro::Task<bool> setTtsEnabled(bool enabled);
    QCoro::Task<bool> setTtsLanguage(QString language);
    QCoro::Task<bool> setTtsSpeechRate(double rate);
    QCoro::Task<bool> setTtsVolume(double volume);
    QCoro::Task<bool> setTtsPitch(double pitch);

    // Code and label of each language offered, Hindi first.
    static QList<QPair<QString, QString>> getAvailableLanguages();

    QCoro::Task<bool> resetToDefaults();
    // As resetToDefaults, with the speech rate 0.5.
    QCoro::Task<bool> resetToHindiDefaults();

private:
    QCoro::Task<bool> reset(double rate);

    StorageManager &m_store;
};

}  // namespace quorvel
