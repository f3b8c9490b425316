#pragma once

#include "app/utils/json.h"

#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace quorvel {

class SecretStore;

// The application's preference store: strings, booleans, integers and
// doubles kept in one JSON file ("preferences.json", mode 0600) in the
// application-support folder. An integer stays an integer and a double a
// double across restarts. The session token is not in that file but in the
// keyring (SecretStore).
//
// Getters are synchronous and give fixed defaults while the store is not open
// or when a stored value has another type. Writers are asynchronous, update
// the in-memory values at once (they win for the rest of the run even if the
// disk write fails) and complete with whether the write reached the disk
// (false when the store is not open). Every write replaces the file whole or
// leaves it untouched. A file that cannot be decoded is kept aside as
// "preferences.json.corrupt" and the store opens empty.
//
// Where the folder cannot be made or the file cannot be read, the store still
// opens, in memory only: the session and settings of this run hold (a signed-
// in owner is still seen as the owner), every write completes with false, and
// a file that could not be read is never overwritten. Every write that could
// not be kept goes to the write-failure reporter, so the user is told.
//
// All calls run on the UI thread.
class StorageManager {
public:
    // A write that could not be kept on the disk: what it held and why.
    struct WriteFailure {
        enum class Kind {
            Session,  // the sign-in: the next start will be signed out
            Setting,  // a preference: it holds until the program closes
            SignOut,  // clearing the session at sign-out or when it was refused
        };
        Kind kind = Kind::Setting;
        QString reason;  // "the disk is full"
    };
    using WriteFailureReporter = std::function<void(const WriteFailure &)>;
    // Receives every write failure of every store of the process (the
    // shell shows them); an empty function stops the reports.
    static void setWriteFailureReporter(WriteFailureReporter reporter);

    // The process-wide store in QStandardPaths::AppDataLocation.
    static StorageManager &instance();
    // Replaces the process-wide store with a fresh, unopened one on `folder`
    // (tests; an empty folder restores the default location). Secrets then
    // use the private file in that folder, never the keyring.
    static void resetInstance(const QString &folder = QString());

    // `folder` holds the file; `secrets` the token (created on the folder's
    // fallback file when null). `useKeyring` false keeps secrets in the file.
    explicit StorageManager(QString folder, bool useKeyring = true);
    ~StorageManager();
    StorageManager(const StorageManager &) = delete;
    StorageManager &operator=(const StorageManager &) = delete;

    // Opens the store; later calls return at once. A failure leaves it closed
    // and the next call tries again. Never throws.
    QCoro::Task<void> initialize();
    bool isReady() const { return m_ready; }
    // Why the store lives in memory only this run (no file could be opened),
    // or nullopt when it is backed by its file.
    const std::optional<QString> &memoryOnlyReason() const { return m_memoryOnly; }
    // The last write that could not be kept on the disk, if any.
    const std::optional<WriteFailure> &lastWriteFailure() const { return m_lastFailure; }
    QString filePath() const;
    const QString &folder() const { return m_folder; }

    // Session.
    std::optional<QString> getToken() const;
    std::optional<int64_t> getUserId() const;
    std::optional<QString> getPhoneNumber() const;
    std::optional<QString> getRole() const;
    std::optional<QString> getFirstName() const;
    std::optional<QString> getLastName() const;
    bool isAuthenticated() const;
    bool isOwner() const;

    // Organization.
    std::optional<int64_t> getOrganizationId() const;
    std::optional<QString> getOrganizationName() const;
    std::optional<QString> getOrganizationSlug() const;
    std::optional<QString> getOrganizationLogo() const;
    std::optional<QString> getOrganizationGstNumber() const;
    std::optional<QString> getOrganizationBillFooter() const;
    std::optional<QString> getOrganizationUpiId() const;
    std::optional<QString> getOwnerTableNarrative() const;
    bool getTaxIncluded() const;

    // Printers.
    std::optional<QString> getDefaultBillPrinterName() const;
    std::optional<QString> getDefaultBillPrinterAddress() const;
    std::optional<QString> getDefaultBillPrinterType() const;
    std::optional<QString> getDefaultKotPrinterName() const;
    std::optional<QString> getDefaultKotPrinterAddress() const;
    std::optional<QString> getDefaultKotPrinterType() const;
    bool hasDefaultBillPrinter() const;
    bool hasDefaultKotPrinter() const;

    // Menu view and updates.
    QString getMenuSortOption() const;
    bool getMenuCompactView() const;
    bool getWindowsAutoUpdate() const;

    // Keys other holders read and write directly (theme, speech, push-message
    // de-duplication, notifications, icon cache). nullopt when absent, of
    // another type, or the store is not open.
    std::optional<bool> getBool(const QString &key) const;
    std::optional<QString> getString(const QString &key) const;
    std::optional<int64_t> getInt(const QString &key) const;
    std::optional<double> getDouble(const QString &key) const;
    bool containsKey(const QString &key) const;
    // Stored keys starting with `prefix`, in no particular order.
    QStringList keysWithPrefix(const QString &prefix) const;

    // Writers.
    QCoro::Task<bool> saveAuthData(QString phoneNumber, QString role, QString token, int64_t userId);
    QCoro::Task<bool> saveUserProfile(std::optional<QString> firstName, std::optional<QString> lastName);
    struct OrganizationData {
        int64_t id = 0;
        QString name;
        std::optional<QString> slug;
        std::optional<QString> logo;
        std::optional<QString> appIcon;
        std::optional<QString> ownerTableNarrative;
        std::optional<QString> gstNumber;
        std::optional<QString> panNumber;
        bool taxIncluded = true;
        std::optional<QString> upiId;
        std::optional<QString> billFooter;
    };
    // Always writes the id, the name and tax_included; each optional value only when
    // given ("" is given and stored); omitted ones keep their stored value.
    QCoro::Task<bool> saveOrganizationData(OrganizationData data);
    QCoro::Task<bool> saveOrganizationBillFooter(QString billFooter);
    QCoro::Task<bool> saveOrganizationUpiId(QString upiId);
    QCoro::Task<bool> saveTaxIncluded(bool taxIncluded);
    QCoro::Task<bool> saveDefaultBillPrinter(QString name, QString address, QString type);
    QCoro::Task<bool> saveDefaultKotPrinter(QString name, QString address, QString type);
    QCoro::Task<bool> clearDefaultBillPrinter();
    QCoro::Task<bool> clearDefaultKotPrinter();
    QCoro::Task<bool> saveMenuSortOption(QString sortOption);
    QCoro::Task<bool> setMenuCompactView(bool compact);
    QCoro::Task<bool> saveWindowsAutoUpdate(bool enabled);
    QCoro::Task<bool> saveBool(QString key, bool value);
    QCoro::Task<bool> saveString(QString key, QString value);
    QCoro::Task<bool> saveInt(QString key, int64_t value);
    // Only finite values are stored.
    QCoro::Task<bool> saveDouble(QString key, double value);
    QCoro::Task<bool> removeKey(QString key);
    // Removes every key (the token included); the store stays open. False
    // when the token or the emptied preference file could not be stored.
    QCoro::Task<bool> clearAllData();
    // Signing out: removes every key (the token included) except the default
    // bill and kitchen printers, which belong to the till, not to the person
    // signed in. The store stays open. False as for clearAllData().
    QCoro::Task<bool> clearSessionData();

private:
    QCoro::Task<bool> clearKeeping(const std::vector<const char *> &keep);
    const Json *find(const char *key) const;
    std::optional<QString> stringValue(const char *key) const;
    std::optional<int64_t> intValue(const char *key) const;
    std::optional<bool> boolValue(const char *key) const;
    // Applies the changes in memory, then writes the file; false when the
    // store is not open or the file could not be written.
    bool apply(const std::vector<std::pair<std::string, std::optional<Json>>> &changes,
               WriteFailure::Kind kind = WriteFailure::Kind::Setting);
    bool persist(WriteFailure::Kind kind);
    void reportFailure(WriteFailure::Kind kind, const QString &reason);

    QString m_folder;
    bool m_useKeyring;
    bool m_ready = false;
    std::optional<QString> m_memoryOnly;
    // The file exists but could not be read: writing would replace values
    // that were never loaded.
    bool m_fileUnreadable = false;
    std::optional<WriteFailure> m_lastFailure;
    Json m_values = Json::object();
    std::optional<QString> m_token;
    std::unique_ptr<SecretStore> m_secrets;
};

}  // namespace quorvel
