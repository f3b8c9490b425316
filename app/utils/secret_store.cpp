/*
 * Stores secrets by key in the system keyring, or in a JSON file where no keyring is in use. The
 * constructor settles which of the two applies for the life of the object. A read or write that
 * the keyring does not satisfy falls through to the file, so a secret can sit in either place; for
 * that reason a successful keyring write and every removal also take the key out of the file.
 * Failures to keep or remove a secret leave their reason in m_lastFailure.
 */
#include "app/utils/secret_store.h"

#include "app/utils/json_decode.h"
#include "app/utils/log.h"
#include "app/utils/private_file.h"

#include <QCoro/QCoroSignal>

#include <QFile>
#include <QtGlobal>

#if defined(Q_OS_LINUX) || defined(Q_OS_FREEBSD)
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include "app/utils/session_bus.h"
#endif

#include <qt6keychain/keychain.h>

#include <memory>

namespace quorvel {

namespace {

// A missing entry gives false without a log line, since having no stored secret is an ordinary
// state. The job must have finished before this is called.
bool finishedWell(const QKeychain::Job &job, const char *what)
{
    if (job.error() == QKeychain::NoError)
        return true;
    if (job.error() != QKeychain::EntryNotFound)
        log::warning(QStringLiteral("Keyring %1 failed: %2").arg(QLatin1String(what), job.errorString()));
    return false;
}

}  // namespace

// With useKeyring false the && stops before keyringAvailable(), so the session bus is not touched
// at all.
SecretStore::SecretStore(QString service, QString fallbackFile, bool useKeyring)
    : m_service(std::move(service)), m_fallbackFile(std::move(fallbackFile)), m_useKeyring(useKeyring && keyringAvailable())
{
}

bool SecretStore::keyringAvailable()
{
#if defined(Q_OS_LINUX) || defined(Q_OS_FREEBSD)
    // Only ask the session bus when one exists; never start one.
    QDBusConnection bus = sessionBusIfAdvertised();
    // interface() is null on a connection that is not connected, so both are tested before it is
    // used below.
    if (!bus.isConnected() || !bus.interface())
        return false;
    // Only a name that has an owner on the bus now counts; one of the three is enough.
    for (const char *name : {"org.freedesktop.secrets", "org.kde.kwalletd6", "org.kde.kwalletd5"}) {
        if (bus.interface()->isServiceRegistered(QString::fromLatin1(name)))
            return true;
    }
    return false;
#else
    return true;  // Windows Credential Manager, macOS Keychain
#endif
}

std::optional<QString> SecretStore::readFile(const QString &key) const
{
    // A missing file, a file that cannot be opened, damaged JSON, an absent key and a value that
    // is not a string all read as "no secret".
    QFile file(m_fallbackFile);
    if (!file.exists() || !file.open(QIODevice::ReadOnly))
        return std::nullopt;
    try {
        const Json json = decodeJson(file.readAll());
        if (json.is_object()) {
            const auto it = json.find(key.toStdString());
            if (it != json.end() && it->is_string())
                return QString::fromStdString(it->get<std::string>());
        }
    } catch (const std::exception &) {
        log::warning(QStringLiteral("The secret file %1 is unreadable; ignoring it").arg(m_fallbackFile));
    }
    return std::nullopt;
}

// Sets the key, or removes it when value is nullopt, and carries the file's other keys over by
// reading them first. Content that does not parse, or is not an object, is replaced by a fresh
// object.
bool SecretStore::writeFile(const QString &key, const std::optional<QString> &value)
{
    Json json = Json::object();
    QFile file(m_fallbackFile);
    if (file.exists()) {
        if (file.open(QIODevice::ReadOnly)) {
            try {
                json = decodeJson(file.readAll());
            } catch (const std::exception &) {
                json = Json::object();
            }
            file.close();
        }
        if (!json.is_object())
            json = Json::object();
    }
    if (value)
        json[key.toStdString()] = value->toStdString();
    else
        json.erase(key.toStdString());
    // Once the last secret is removed the file goes too. If it cannot be deleted, control falls
    // through and an empty object "{}" is written over it.
    if (json.empty() && (!file.exists() || QFile::remove(m_fallbackFile)))
        return true;
    const QByteArray data = QByteArray::fromStdString(json.dump());
    QString error;
    if (writePrivateFile(m_fallbackFile, data, &error))
        return true;
    // A removal must hold even where the folder cannot take a new file (made
    // read-only, say): the secret is overwritten in the file itself.
    if (!value && file.exists()) {
        QFile inPlace(m_fallbackFile);
        if (inPlace.open(QIODevice::WriteOnly | QIODevice::Truncate) && inPlace.write(data) == data.size() && inPlace.flush()) {
            log::warning(QStringLiteral("The secret file's folder cannot be written (%1); the secret was removed in place").arg(error));
            return true;
        }
    }
    log::error(QStringLiteral("Cannot write the secret file: %1").arg(error));
    m_lastFailure = error;
    return false;
}

QCoro::Task<std::optional<QString>> SecretStore::read(QString key)
{
    if (m_useKeyring) {
        auto job = std::make_unique<QKeychain::ReadPasswordJob>(m_service);
        // The unique_ptr owns the job, and its error and text are read after it finishes, so the
        // job must not delete itself.
        job->setAutoDelete(false);
        job->setKey(key);
        job->start();
        co_await qCoro(job.get(), &QKeychain::Job::finished);
        if (finishedWell(*job, "read"))
            co_return job->textData();
    }
    // Reached without a keyring, and also when the keyring lacks the key or fails: write() may
    // have put the secret in the file on an earlier occasion.
    co_return readFile(key);
}

QCoro::Task<bool> SecretStore::write(QString key, QString value)
{
    if (m_useKeyring) {
        auto job = std::make_unique<QKeychain::WritePasswordJob>(m_service);
        job->setAutoDelete(false);
        job->setKey(key);
        job->setTextData(value);
        job->start();
        co_await qCoro(job.get(), &QKeychain::Job::finished);
        if (finishedWell(*job, "write")) {
            writeFile(key, std::nullopt);  // no stale copy in the file
            co_return true;
        }
        log::warning(QStringLiteral("Keeping the secret in a private file instead of the keyring"));
    }
    co_return writeFile(key, value);
}

QCoro::Task<bool> SecretStore::remove(QString key)
{
    bool ok = true;
    if (m_useKeyring) {
        auto job = std::make_unique<QKeychain::DeletePasswordJob>(m_service);
        job->setAutoDelete(false);
        job->setKey(key);
        job->start();
        co_await qCoro(job.get(), &QKeychain::Job::finished);
        // An entry that was not there counts as removed, so removing the same key twice succeeds.
        ok = job->error() == QKeychain::NoError || job->error() == QKeychain::EntryNotFound;
        if (!ok)
            m_lastFailure = QStringLiteral("the keyring refused: ") + job->errorString();
    }
    // The file is cleared even when the keyring refused, and success needs both. If both fail, the
    // file's reason replaces the keyring's in m_lastFailure.
    const bool fileOk = writeFile(key, std::nullopt);
    co_return ok && fileOk;
}

}  // namespace quorvel
