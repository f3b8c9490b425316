#pragma once

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QString>
#include <QVariantMap>
#include <memory>
#include <stdexcept>

namespace quorvel {

// What the application needs of a remote configuration service: defaults,
// fetch settings, fetch-and-activate and typed reads of the active values.
// Every member may throw.
class RemoteConfigClient {
public:
    virtual ~RemoteConfigClient() = default;

    virtual void setDefaults(const QVariantMap &defaults) = 0;
    virtual void setFetchSettings(int fetchTimeoutSeconds, int minimumFetchIntervalSeconds) = 0;
    virtual QCoro::Task<bool> fetchAndActivate() = 0;
    virtual bool getBool(const QString &key) const = 0;
    virtual QString getString(const QString &key) const = 0;
    // "default", "remote" or "static".
    virtual QString valueSource(const QString &key) const = 0;
    virtual QDateTime lastFetchTime() const = 0;
    virtual QString lastFetchStatus() const = 0;
};

// Thrown by the clients of a service this platform does not have.
class NotAvailableOnPlatform : public std::runtime_error {
public:
    explicit NotAvailableOnPlatform(const char *what = "not available on this platform") : std::runtime_error(what) {}
};

// The remote configuration service does not exist on the desktop: every call
// reports "not available on this platform".
class UnavailableRemoteConfigClient final : public RemoteConfigClient {
public:
    void setDefaults(const QVariantMap &) override { throw NotAvailableOnPlatform(); }
    void setFetchSettings(int, int) override { throw NotAvailableOnPlatform(); }
    QCoro::Task<bool> fetchAndActivate() override { throw NotAvailableOnPlatform(); }
    bool getBool(const QString &) const override { throw NotAvailableOnPlatform(); }
    QString getString(const QString &) const override { throw NotAvailableOnPlatform(); }
    QString valueSource(const QString &) const override { throw NotAvailableOnPlatform(); }
    QDateTime lastFetchTime() const override { throw NotAvailableOnPlatform(); }
    QString lastFetchStatus() const override { throw NotAvailableOnPlatform(); }
};

}  // namespace quorvel
