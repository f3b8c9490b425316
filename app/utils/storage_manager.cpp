/*
 * Keeps the preferences as one JSON object in memory and writes the whole of it to a file after a
 * change, while the session token is held apart in m_token and the secret store. initialize() has
 * to finish first: until then the getters give nothing or their defaults, and the saves return
 * false. Typed getters go through find(), and most saves through apply(), which changes memory and
 * then calls persist(). Memory changes before the file does, so a value whose write failed stays
 * in use for the run, and the failure goes to the reporter.
 */
#include "app/utils/storage_manager.h"

#include "app/utils/json_decode.h"
#include "app/utils/log.h"
#include "app/utils/private_file.h"
#include "app/utils/secret_store.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>
#include <cmath>
#include <stdexcept>

namespace quorvel {

namespace {

// These names are where existing installations keep their data; changing one makes the stored
// preferences or token impossible to find.
constexpr char kFileName[] = "preferences.json";
constexpr char kSecretFileName[] = "session_secret.json";
constexpr char kKeyringService[] = "Quorvel";
// The same key serves the secret store, an old token found in the preference file, and the generic
// calls getString(), containsKey() and removeKey(), which treat it apart from ordinary keys.
constexpr char kTokenKey[] = "auth_token";

// A static inside a function is built on first use, so the slot is ready even for a call made
// during static initialisation.
std::unique_ptr<StorageManager> &instanceSlot()
{
    static std::unique_ptr<StorageManager> slot;
    return slot;
}

QString defaultFolder()
{
    // Qt builds this path from the organisation and application names, so they must be set before
    // the first instance() call. It can be empty, which initialize() handles as having no folder.
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

Json text(const QString &value) { return Json(value.toStdString()); }

// Held outside the store, so the reporter survives resetInstance().
StorageManager::WriteFailureReporter &failureReporter()
{
    static StorageManager::WriteFailureReporter reporter;
    return reporter;
}

}  // namespace

// The store is made on first use but not opened; the caller still has to await initialize().
StorageManager &StorageManager::instance()
{
    auto &slot = instanceSlot();
    if (!slot)
        slot = std::make_unique<StorageManager>(defaultFolder());
    return *slot;
}

// Replaces the store and destroys the previous one, so references from an earlier instance() call
// dangle and no coroutine of the old store may still be suspended. The new store needs its own
// initialize(). A named folder also turns the keyring off, which keeps its token in a file inside
// that folder.
void StorageManager::resetInstance(const QString &folder)
{
    if (folder.isEmpty())
        instanceSlot() = std::make_unique<StorageManager>(defaultFolder());
    else
        instanceSlot() = std::make_unique<StorageManager>(folder, false);
}

StorageManager::StorageManager(QString folder, bool useKeyring) : m_folder(std::move(folder)), m_useKeyring(useKeyring)
{
}

// Defined here, where SecretStore is a complete type, as destroying it through a unique_ptr
// requires.
StorageManager::~StorageManager() = default;

QString StorageManager::filePath() const
{
    return QDir(m_folder).filePath(QString::fromLatin1(kFileName));
}

// Loads the preferences, then the token, and publishes both at the end. Problems with the folder
// or the file do not escape: the store still becomes ready, with empty preferences in memory. A
// second call after success returns at once.
QCoro::Task<void> StorageManager::initialize()
{
    if (m_ready)
        co_return;
    Json values = Json::object();
    // memoryOnly holds the reason why the preferences could not be opened. unreadable is narrower:
    // a file is there but its content is unknown, so persist() must not write over it.
    std::optional<QString> memoryOnly;
    bool unreadable = false;
    try {
        if (m_folder.isEmpty())
            throw std::runtime_error("there is no folder for the app's data");
        const QFileInfo folderInfo(m_folder);
        if (folderInfo.exists() && !folderInfo.isDir())
            throw std::runtime_error("the app's data folder is a file");
        if (!folderInfo.exists()) {
            // Cleared so that the reason given below cannot come from an earlier, unrelated
            // failure.
            errno = 0;
            if (!QDir().mkpath(m_folder)) {
                throw std::runtime_error(
                    fileFailureReason(errno, QStringLiteral("the app's data folder cannot be made")).toStdString());
            }
            // Only a folder made here is limited to its owner; the permissions of one that already
            // existed are left alone.
            QFile::setPermissions(m_folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        }
        QFile file(filePath());
        // On a first run there is no file. That is no failure: values stays an empty object and
        // the first save creates the file.
        if (file.exists()) {
            errno = 0;
            if (!file.open(QIODevice::ReadOnly)) {
                unreadable = true;
                throw std::runtime_error(
                    ("the preference file cannot be read: " + fileFailureReason(errno, file.errorString())).toStdString());
            }
            const QByteArray bytes = file.readAll();
            // readAll() returns whatever it got, even after an error. Without this test a partly
            // read file would look like damaged JSON and be moved aside.
            if (file.error() != QFileDevice::NoError) {
                unreadable = true;
                throw std::runtime_error(("the preference file cannot be read: " + file.errorString()).toStdString());
            }
            // Closed before the rename below, since Windows may refuse to rename a file that is
            // open.
            file.close();
            try {
                values = decodeJson(bytes);
                if (!values.is_object())
                    throw JsonDecodeError("not a JSON object");
            } catch (const JsonDecodeError &e) {
                // Keep the damaged file for inspection and start empty rather
                // than running the whole session without preferences.
                const QString aside = filePath() + QStringLiteral(".corrupt");
                // QFile::rename() does not replace an existing target, so an earlier copy has to
                // go first; only the latest damaged file is kept.
                QFile::remove(aside);
                QFile::rename(filePath(), aside);
                log::error(QStringLiteral("The preference file was unreadable (%1); kept it as %2 and started empty")
                               .arg(QString::fromUtf8(e.what()), aside));
                values = Json::object();
            }
        }
    } catch (const std::exception &e) {
        // The run goes on from memory: a store that stayed closed would show
        // a signed-in owner the staff view and lose every setting at once.
        memoryOnly = QString::fromUtf8(e.what());
        values = Json::object();
        log::error(QStringLiteral("Cannot open the preference file (%1); preferences are kept in memory for this run")
                       .arg(*memoryOnly));
    }
    std::optional<QString> token;
    // Handled apart from the preferences, so that a failure here costs the token alone and the
    // loaded settings still come into use.
    try {
        // An overlapping initialize() may have made the store already and be suspended in its
        // read(), so an existing one must not be replaced.
        if (!m_secrets) {
            const QString secretFile =
                m_folder.isEmpty() ? QString() : QDir(m_folder).filePath(QString::fromLatin1(kSecretFileName));
            m_secrets = std::make_unique<SecretStore>(QString::fromLatin1(kKeyringService), secretFile, m_useKeyring);
        }
        token = co_await m_secrets->read(QString::fromLatin1(kTokenKey));
    } catch (const std::exception &e) {
        log::error(QStringLiteral("Cannot read the stored session token: %1").arg(QString::fromUtf8(e.what())));
    }
    if (m_ready)
        co_return;  // an overlapping initialize() finished first
    // A token left in the preference file by an older build moves to the secret store.
    if (const auto legacy = values.find(kTokenKey); legacy != values.end()) {
        if (!token && legacy->is_string())
            token = QString::fromStdString(legacy->get<std::string>());
        values.erase(kTokenKey);
    }
    // Nothing suspends between the m_ready check above and the assignment of m_ready, so of
    // several overlapping calls on one thread a single one publishes its values.
    m_values = std::move(values);
    m_token = token;
    m_memoryOnly = memoryOnly;
    m_fileUnreadable = unreadable;
    m_ready = true;
    // Narrows a file that already existed to its owner, whatever permissions it had.
    if (!memoryOnly && QFile::exists(filePath()))
        QFile::setPermissions(filePath(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

void StorageManager::setWriteFailureReporter(WriteFailureReporter reporter)
{
    failureReporter() = std::move(reporter);
}

// Records the failure before calling the reporter, so the record stands even when no reporter is
// set.
void StorageManager::reportFailure(WriteFailure::Kind kind, const QString &reason)
{
    m_lastFailure = WriteFailure{kind, reason.isEmpty() ? QStringLiteral("the system gave no reason") : reason};
    // A copy: the reporter may replace itself.
    const WriteFailureReporter reporter = failureReporter();
    if (reporter)
        reporter(*m_lastFailure);
}

// Writes the whole of m_values, not only what changed. A folder that could not be made at start-up
// is no bar here: the write is tried again on each save.
bool StorageManager::persist(WriteFailure::Kind kind)
{
    QString error;
    // Saving now would replace preferences that exist but could not be read. m_memoryOnly is
    // certain to hold a reason, because initialize() sets unreadable only just before a throw that
    // fills it.
    if (m_fileUnreadable) {
        error = *m_memoryOnly;
    } else if (m_folder.isEmpty()) {
        error = QStringLiteral("there is no folder for the app's data");
    } else if (writePrivateFile(filePath(), QByteArray::fromStdString(m_values.dump(2)), &error)) {
        return true;
    }
    log::error(QStringLiteral("Cannot save preferences: %1").arg(error));
    reportFailure(kind, error);
    return false;
}

// Applies a batch with a single file write: a value sets its key and nullopt erases it. For
// example, clearing the bill printer passes three nullopts and saves once. A false result after
// initialize() means the file was not written, but memory keeps the change; before initialize()
// nothing changes and nothing is reported.
bool StorageManager::apply(const std::vector<std::pair<std::string, std::optional<Json>>> &changes,
                           WriteFailure::Kind kind)
{
    if (!m_ready)
        return false;
    for (const auto &[key, value] : changes) {
        if (value)
            m_values[key] = *value;
        else
            m_values.erase(key);
    }
    return persist(kind);
}

// The pointer leads into m_values, so it must be used before the next change to the preferences.
// Null means the key is absent or the store is not ready.
const Json *StorageManager::find(const char *key) const
{
    if (!m_ready)
        return nullptr;
    const auto it = m_values.find(key);
    return it == m_values.end() ? nullptr : &*it;
}

// As in the other typed getters, a value of the wrong type counts as absent, so a hand-edited file
// cannot make a getter throw.
std::optional<QString> StorageManager::stringValue(const char *key) const
{
    const Json *v = find(key);
    if (!v || !v->is_string())
        return std::nullopt;
    return QString::fromStdString(v->get<std::string>());
}

std::optional<int64_t> StorageManager::intValue(const char *key) const
{
    const Json *v = find(key);
    if (!v || !v->is_number_integer())
        return std::nullopt;
    // Numbers above INT64_MAX would turn negative in the conversion: 9223372036854775808 gives
    // nothing, while 9223372036854775807 is returned.
    if (v->is_number_unsigned() && v->get<uint64_t>() > static_cast<uint64_t>(INT64_MAX))
        return std::nullopt;
    return v->get<int64_t>();
}

std::optional<bool> StorageManager::boolValue(const char *key) const
{
    const Json *v = find(key);
    if (!v || !v->is_boolean())
        return std::nullopt;
    return v->get<bool>();
}

std::optional<QString> StorageManager::getToken() const
{
    // Served from memory, so no caller has to wait for the keyring.
    return m_ready ? m_token : std::nullopt;
}
std::optional<int64_t> StorageManager::getUserId() const { return intValue("user_id"); }
std::optional<QString> StorageManager::getPhoneNumber() const { return stringValue("phone_number"); }
std::optional<QString> StorageManager::getRole() const { return stringValue("role"); }
std::optional<QString> StorageManager::getFirstName() const { return stringValue("first_name"); }
std::optional<QString> StorageManager::getLastName() const { return stringValue("last_name"); }
// Reads the stored flag alone; whether a token is held is a separate question for getToken().
bool StorageManager::isAuthenticated() const { return boolValue("is_authenticated").value_or(false); }

bool StorageManager::isOwner() const
{
    const auto role = getRole();
    // The comparison ignores case, so "Owner" and "OWNER" both count; a missing role does not.
    return role && role->toLower() == QLatin1String("owner");
}

std::optional<int64_t> StorageManager::getOrganizationId() const { return intValue("organization_id"); }
std::optional<QString> StorageManager::getOrganizationName() const { return stringValue("organization_name"); }
std::optional<QString> StorageManager::getOrganizationSlug() const { return stringValue("organization_slug"); }
std::optional<QString> StorageManager::getOrganizationLogo() const { return stringValue("organization_logo"); }
std::optional<QString> StorageManager::getOrganizationGstNumber() const { return stringValue("organization_gst_number"); }
std::optional<QString> StorageManager::getOrganizationBillFooter() const { return stringValue("organization_bill_footer"); }
std::optional<QString> StorageManager::getOrganizationUpiId() const { return stringValue("organization_upi_id"); }
std::optional<QString> StorageManager::getOwnerTableNarrative() const { return stringValue("owner_table_narrative"); }
// Prices count as including tax until a setting says otherwise.
bool StorageManager::getTaxIncluded() const { return boolValue("tax_included").value_or(true); }

std::optional<QString> StorageManager::getDefaultBillPrinterName() const { return stringValue("default_bill_printer_name"); }
std::optional<QString> StorageManager::getDefaultBillPrinterAddress() const { return stringValue("default_bill_printer_address"); }
std::optional<QString> StorageManager::getDefaultBillPrinterType() const { return stringValue("default_bill_printer_type"); }
std::optional<QString> StorageManager::getDefaultKotPrinterName() const { return stringValue("default_kot_printer_name"); }
std::optional<QString> StorageManager::getDefaultKotPrinterAddress() const { return stringValue("default_kot_printer_address"); }
std::optional<QString> StorageManager::getDefaultKotPrinterType() const { return stringValue("default_kot_printer_type"); }
// Tests for the key alone, so a printer saved with an empty name still counts as chosen.
bool StorageManager::hasDefaultBillPrinter() const { return find("default_bill_printer_name") != nullptr; }
bool StorageManager::hasDefaultKotPrinter() const { return find("default_kot_printer_name") != nullptr; }

QString StorageManager::getMenuSortOption() const
{
    return stringValue("menu_sort_option").value_or(QStringLiteral("default"));
}
bool StorageManager::getMenuCompactView() const { return boolValue("menu_compact_view").value_or(false); }
bool StorageManager::getWindowsAutoUpdate() const { return boolValue("windows_auto_update_enabled").value_or(true); }

// The temporary std::string lives until the end of the full expression, which is long enough
// because the lookup keeps no pointer to the key.
std::optional<bool> StorageManager::getBool(const QString &key) const { return boolValue(key.toStdString().c_str()); }
std::optional<QString> StorageManager::getString(const QString &key) const
{
    if (key == QLatin1String(kTokenKey))
        return getToken();  // the token lives in the secret store, not the file
    return stringValue(key.toStdString().c_str());
}
std::optional<int64_t> StorageManager::getInt(const QString &key) const { return intValue(key.toStdString().c_str()); }

std::optional<double> StorageManager::getDouble(const QString &key) const
{
    const Json *v = find(key.toStdString().c_str());
    // Only a number held as floating point qualifies; one saved through saveInt() gives nothing
    // here.
    if (!v || !v->is_number_float())
        return std::nullopt;
    return v->get<double>();
}

bool StorageManager::containsKey(const QString &key) const
{
    // The token is not in m_values, so it needs a test of its own.
    return find(key.toStdString().c_str()) != nullptr || (key == QLatin1String(kTokenKey) && getToken());
}

QStringList StorageManager::keysWithPrefix(const QString &prefix) const
{
    QStringList keys;
    if (!m_ready)
        return keys;
    const std::string p = prefix.toStdString();
    for (auto it = m_values.begin(); it != m_values.end(); ++it) {
        // A key shorter than the prefix compares unequal, and an empty prefix matches every key.
        // With "default_bill", default_bill_printer_name is listed and default_kot_printer_name is
        // not.
        if (it.key().compare(0, p.size(), p) == 0)
            keys << QString::fromStdString(it.key());
    }
    // Lists the token as well when one is held, in keeping with containsKey().
    if (m_token && QString::fromLatin1(kTokenKey).startsWith(prefix))
        keys << QString::fromLatin1(kTokenKey);
    return keys;
}

QCoro::Task<bool> StorageManager::saveAuthData(QString phoneNumber, QString role, QString token, int64_t userId)
{
    if (!m_ready)
        co_return false;
    // Set before the wait, so requests made while the keyring is still working already use the new
    // token.
    m_token = token;
    const bool secretOk = co_await m_secrets->write(QString::fromLatin1(kTokenKey), token);
    if (!secretOk)
        reportFailure(WriteFailure::Kind::Session, m_secrets->lastFailure());
    // Saved even when the token could not be stored: the session works from memory for this run.
    // Each failure is reported separately, and the result is true only if both writes succeeded.
    const bool fileOk = apply({{"user_id", Json(userId)},
                               {"phone_number", text(phoneNumber)},
                               {"role", text(role)},
                               {"is_authenticated", Json(true)}},
                              WriteFailure::Kind::Session);
    co_return secretOk && fileOk;
}

QCoro::Task<bool> StorageManager::saveUserProfile(std::optional<QString> firstName, std::optional<QString> lastName)
{
    if (!m_ready)
        co_return false;
    std::vector<std::pair<std::string, std::optional<Json>>> changes;
    // A name that is not given keeps its stored value, whereas an empty string is given and
    // replaces it.
    if (firstName)
        changes.emplace_back("first_name", text(*firstName));
    if (lastName)
        changes.emplace_back("last_name", text(*lastName));
    // Nothing to change counts as success and skips the file write.
    if (changes.empty())
        co_return true;
    co_return apply(changes, WriteFailure::Kind::Session);
}

QCoro::Task<bool> StorageManager::saveOrganizationData(OrganizationData data)
{
    if (!m_ready)
        co_return false;
    std::vector<std::pair<std::string, std::optional<Json>>> changes{
        {"organization_id", Json(data.id)},
        {"organization_name", text(data.name)},
        {"tax_included", Json(data.taxIncluded)},
    };
    // Collects only the fields that have a value; a key left out of the batch keeps what was
    // stored before.
    auto given = [&changes](const char *key, const std::optional<QString> &value) {
        if (value)
            changes.emplace_back(key, text(*value));
    };
    given("organization_slug", data.slug);
    given("organization_logo", data.logo);
    given("organization_app_icon", data.appIcon);
    given("owner_table_narrative", data.ownerTableNarrative);
    given("organization_gst_number", data.gstNumber);
    given("organization_pan_number", data.panNumber);
    given("organization_bill_footer", data.billFooter);
    given("organization_upi_id", data.upiId);
    co_return apply(changes);
}

QCoro::Task<bool> StorageManager::saveOrganizationBillFooter(QString billFooter)
{
    if (!m_ready)
        co_return false;
    // The result here says that the value is in use, not that it reached the disk; a failed write
    // is told to the user through the reporter. The other setters that check m_ready themselves
    // and return true work the same way.
    apply({{"organization_bill_footer", text(billFooter)}});
    co_return true;
}

QCoro::Task<bool> StorageManager::saveOrganizationUpiId(QString upiId)
{
    if (!m_ready)
        co_return false;
    apply({{"organization_upi_id", text(upiId)}});
    co_return true;
}

QCoro::Task<bool> StorageManager::saveTaxIncluded(bool taxIncluded)
{
    if (!m_ready)
        co_return false;
    apply({{"tax_included", Json(taxIncluded)}});
    co_return true;
}

QCoro::Task<bool> StorageManager::saveDefaultBillPrinter(QString name, QString address, QString type)
{
    // Needs no check of m_ready, as apply() returns false before initialize(). The three keys go
    // in one batch, so the file never holds the name of one printer with the address of another.
    co_return apply({{"default_bill_printer_name", text(name)},
                     {"default_bill_printer_address", text(address)},
                     {"default_bill_printer_type", text(type)}});
}

QCoro::Task<bool> StorageManager::saveDefaultKotPrinter(QString name, QString address, QString type)
{
    co_return apply({{"default_kot_printer_name", text(name)},
                     {"default_kot_printer_address", text(address)},
                     {"default_kot_printer_type", text(type)}});
}

QCoro::Task<bool> StorageManager::clearDefaultBillPrinter()
{
    co_return apply({{"default_bill_printer_name", std::nullopt},
                     {"default_bill_printer_address", std::nullopt},
                     {"default_bill_printer_type", std::nullopt}});
}

QCoro::Task<bool> StorageManager::clearDefaultKotPrinter()
{
    co_return apply({{"default_kot_printer_name", std::nullopt},
                     {"default_kot_printer_address", std::nullopt},
                     {"default_kot_printer_type", std::nullopt}});
}

QCoro::Task<bool> StorageManager::saveMenuSortOption(QString sortOption)
{
    if (!m_ready)
        co_return false;
    apply({{"menu_sort_option", text(sortOption)}});
    co_return true;
}

QCoro::Task<bool> StorageManager::setMenuCompactView(bool compact)
{
    co_return apply({{"menu_compact_view", Json(compact)}});
}

QCoro::Task<bool> StorageManager::saveWindowsAutoUpdate(bool enabled)
{
    if (!m_ready)
        co_return false;
    apply({{"windows_auto_update_enabled", Json(enabled)}});
    co_return true;
}

QCoro::Task<bool> StorageManager::saveBool(QString key, bool value)
{
    co_return apply({{key.toStdString(), Json(value)}});
}

QCoro::Task<bool> StorageManager::saveString(QString key, QString value)
{
    co_return apply({{key.toStdString(), text(value)}});
}

QCoro::Task<bool> StorageManager::saveInt(QString key, int64_t value)
{
    co_return apply({{key.toStdString(), Json(value)}});
}

QCoro::Task<bool> StorageManager::saveDouble(QString key, double value)
{
    // JSON has no form for NaN or infinity, so such a value is refused before it can reach
    // m_values.
    if (!std::isfinite(value))
        co_return false;
    co_return apply({{key.toStdString(), Json(value)}});
}

QCoro::Task<bool> StorageManager::removeKey(QString key)
{
    if (!m_ready)
        co_return false;
    if (key == QLatin1String(kTokenKey)) {
        // Dropped from memory first, so the token is out of use at once even if the secret store
        // then refuses to remove it.
        m_token.reset();
        const bool removed = co_await m_secrets->remove(key);
        if (!removed)
            reportFailure(WriteFailure::Kind::Session, m_secrets->lastFailure());
        co_return removed;
    }
    // Removing an absent key is no error; the file is simply written again.
    co_return apply({{key.toStdString(), std::nullopt}});
}

// Keeps nothing, so the till's printer choices go as well; clearSessionData() is the call that
// spares them.
QCoro::Task<bool> StorageManager::clearAllData()
{
    const bool cleared = co_await clearKeeping({});
    co_return cleared;
}

QCoro::Task<bool> StorageManager::clearSessionData()
{
    // The till's printer choices belong to the machine, not to whoever signed in.
    static const std::vector<const char *> kTillKeys = {
        "default_bill_printer_name", "default_bill_printer_address", "default_bill_printer_type",
        "default_kot_printer_name",  "default_kot_printer_address",  "default_kot_printer_type",
    };
    const bool cleared = co_await clearKeeping(kTillKeys);
    co_return cleared;
}

// Empties memory before the first wait, so code running in the meantime already sees a signed-out
// store. The keys in keep survive with their values, and those not stored are skipped.
QCoro::Task<bool> StorageManager::clearKeeping(const std::vector<const char *> &keep)
{
    if (!m_ready)
        co_return false;
    Json kept = Json::object();
    for (const char *key : keep) {
        // Copied while m_values is still whole, because the pointer from find() does not outlast
        // the assignment below.
        if (const Json *value = find(key))
            kept[key] = *value;
    }
    m_token.reset();
    m_values = std::move(kept);
    // The token goes first and whatever the preference file does: without
    // it no stored session can open again.
    const bool secretOk = co_await m_secrets->remove(QString::fromLatin1(kTokenKey));
    if (!secretOk)
        reportFailure(WriteFailure::Kind::SignOut, m_secrets->lastFailure());
    // Runs even if the token could not be removed, so the signed-in flag and the user's details
    // leave the file regardless. Success needs both steps.
    const bool fileOk = persist(WriteFailure::Kind::SignOut);
    co_return secretOk && fileOk;
}

}  // namespace quorvel
