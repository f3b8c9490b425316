#pragma once

#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

namespace quorvel {

// Secrets (the session token) kept in the operating system's keyring through
// QtKeychain. Where no keyring runs (a Linux session without a Secret Service
// or KWallet, a CI machine), they go to a JSON file readable only by the user
// (mode 0600) instead; that check is immediate, so nothing waits on a keyring
// that is not there.
class SecretStore {
public:
    // `service` names the application in the keyring; `fallbackFile` is the
    // file used without one. `useKeyring` false forces the file (tests).
    SecretStore(QString service, QString fallbackFile, bool useKeyring = true);

    QCoro::Task<std::optional<QString>> read(QString key);
    QCoro::Task<bool> write(QString key, QString value);
    // Removes the secret from the keyring and the file.
    QCoro::Task<bool> remove(QString key);

    bool usesKeyring() const { return m_useKeyring; }
    const QString &fallbackFile() const { return m_fallbackFile; }
    // Whether a keyring service can be reached without waiting.
    static bool keyringAvailable();
    // Why the last write or removal that failed could not be kept, in words
    // for the user ("the disk is full").
    const QString &lastFailure() const { return m_lastFailure; }

private:
    std::optional<QString> readFile(const QString &key) const;
    bool writeFile(const QString &key, const std::optional<QString> &value);

    QString m_service;
    QString m_fallbackFile;
    bool m_useKeyring;
    QString m_lastFailure;
};

}  // namespace quorvel
