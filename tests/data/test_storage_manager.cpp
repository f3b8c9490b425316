#include "app/utils/storage_manager.h"

#include "tests/support/small_tmpfs.h"
#include "tests/support/test_env.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <QCoro/QCoroTask>

#include <gtest/gtest.h>

#include <functional>

#include <sys/stat.h>

using namespace quorvel;

namespace {

// Gives each test its own folder and the helpers that turn asynchronous saves into plain results.
// Stores opened through it in one test share that folder, which is what makes reopening behave
// like a restart.
class StorageManagerTest : public ::testing::Test {
protected:
    void SetUp() override { m_folder = test::makeScratchDir(QStringLiteral("quorvel-prefs")); }
    void TearDown() override
    {
        // Deleting entries needs write and execute rights on the folder itself, so the owner's
        // rights are put back first. Without them the recursive removal below could leave the
        // folder behind.
        QFile::setPermissions(m_folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QDir(m_folder).removeRecursively();
    }

    // Builds a store on the test's folder and blocks until its initialization has finished, so
    // callers can save at once. A second call in the same test reads what earlier stores wrote
    // there.
    std::unique_ptr<StorageManager> open()
    {
        auto store = std::make_unique<StorageManager>(m_folder, false);
        QCoro::waitFor(store->initialize());
        return store;
    }

    // Blocks until the save has finished and hands back its result, so the assertion that follows
    // sees the completed state. The task is taken by value and moved on because a coroutine task
    // can't be copied.
    static bool run(QCoro::Task<bool> task) { return QCoro::waitFor(std::move(task)); }

    // Gives an empty array when the file can't be opened, the same as for an empty file. Callers
    // that compare two readings therefore check first that the earlier one wasn't empty, or two
    // failed reads would count as equal.
    static QByteArray readAll(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Returns -1 when the path can't be examined, which no permission value equals, so a missing
    // file fails the comparison.
    static int fileMode(const QString &path)
    {
        struct stat st {};
        if (::stat(QFile::encodeName(path).constData(), &st) != 0)
            return -1;
        // Drops the file type and keeps the permission bits: a regular file with mode 0100600
        // comes out as 0600.
        return st.st_mode & 0777;
    }

    QString m_folder;
};

}  // namespace

// Pins down how a store answers between construction and initialization: getters with a built-in
// default give it, and the rest give no value at all.
TEST_F(StorageManagerTest, DefaultsBeforeInitialize)
{
    StorageManager store(m_folder, false);
    EXPECT_FALSE(store.isReady());
    EXPECT_TRUE(store.getTaxIncluded());
    EXPECT_TRUE(store.getWindowsAutoUpdate());
    EXPECT_EQ(store.getMenuSortOption(), "default");
    EXPECT_FALSE(store.getMenuCompactView());
    EXPECT_FALSE(store.isAuthenticated());
    EXPECT_FALSE(store.isOwner());
    EXPECT_FALSE(store.hasDefaultBillPrinter());
    EXPECT_FALSE(store.hasDefaultKotPrinter());
    // Gathers the optional text getters in one array so that a single loop can check that they are
    // unset, which is different from holding an empty string.
    const std::optional<QString> texts[] = {
        store.getToken(), store.getPhoneNumber(), store.getRole(), store.getFirstName(), store.getLastName(),
        store.getOrganizationName(), store.getOrganizationSlug(), store.getOrganizationLogo(),
        store.getOrganizationGstNumber(), store.getOrganizationBillFooter(), store.getOrganizationUpiId(),
        store.getOwnerTableNarrative(), store.getDefaultBillPrinterName(), store.getDefaultBillPrinterAddress(),
        store.getDefaultBillPrinterType(), store.getDefaultKotPrinterName(), store.getDefaultKotPrinterAddress(),
        store.getDefaultKotPrinterType(),
    };
    for (const auto &t : texts)
        EXPECT_FALSE(t.has_value());
    EXPECT_FALSE(store.getUserId().has_value());
    EXPECT_FALSE(store.getOrganizationId().has_value());
    EXPECT_FALSE(store.getBool(QStringLiteral("onboarding_notifications_scheduled")).has_value());
    // Writers report false while the store is not open; no file appears.
    EXPECT_FALSE(run(store.saveBool(QStringLiteral("x"), true)));
    EXPECT_FALSE(run(store.saveTaxIncluded(false)));
    EXPECT_FALSE(run(store.clearAllData()));
    EXPECT_FALSE(QFile::exists(store.filePath()));
}

// Saves a mix of values through one store and reads them through another, so the checks after the
// inner block depend on what reached the disk.
TEST_F(StorageManagerTest, RestartKeepsValuesAndTypes)
{
    {
        // The inner block destroys this store before the next one opens, so nothing held in its
        // memory can answer for the file.
        auto store = open();
        ASSERT_TRUE(store->isReady());
        EXPECT_TRUE(run(store->saveAuthData(QStringLiteral("9876543210"), QStringLiteral("Owner"),
                                            QStringLiteral("tok-123"), 42)));
        EXPECT_TRUE(run(store->saveUserProfile(QStringLiteral("Asha"), QStringLiteral("K"))));
        StorageManager::OrganizationData org;
        org.id = 3;
        org.name = QStringLiteral("Acme Café");
        org.slug = QStringLiteral("acme-cafe");
        // A null string placed in the optional still counts as given, unlike the logo, which is
        // left unset. After the restart the tax number reads as empty while the logo has no value.
        org.gstNumber = QString();  // given as empty: stored
        org.taxIncluded = false;
        org.upiId = QStringLiteral("acme@upi");
        EXPECT_TRUE(run(store->saveOrganizationData(org)));
        EXPECT_TRUE(run(store->saveDefaultBillPrinter(QStringLiteral("EPSON"), QStringLiteral("usb://1"), QStringLiteral("usb"))));
        EXPECT_TRUE(run(store->saveMenuSortOption(QStringLiteral("price_low_to_high"))));
        EXPECT_TRUE(run(store->setMenuCompactView(true)));
        EXPECT_TRUE(run(store->saveWindowsAutoUpdate(false)));
        EXPECT_TRUE(run(store->saveDouble(QStringLiteral("tts_pitch"), 1.0)));
        EXPECT_TRUE(run(store->saveInt(QStringLiteral("theme_mode"), 2)));
        // The number is larger than a 32-bit integer can hold (2147483647), so the save has to
        // take a 64-bit value. The later check looks for the key only.
        EXPECT_TRUE(run(store->saveInt(QStringLiteral("fcm_processed_abc"), 1700000000000)));
        EXPECT_TRUE(run(store->saveBool(QStringLiteral("onboarding_notifications_scheduled"), true)));
        EXPECT_TRUE(run(store->saveString(QStringLiteral("onboarding_start_date"), QStringLiteral("2024-05-01T10:00:00"))));
    }
    auto store = open();
    EXPECT_EQ(store->getToken(), "tok-123");
    // The token getter and the general string getter under this key give the same answer, although
    // the token is kept out of the preference file.
    EXPECT_EQ(store->getString(QStringLiteral("auth_token")), "tok-123");
    EXPECT_EQ(store->getUserId(), 42);
    EXPECT_EQ(store->getPhoneNumber(), "9876543210");
    EXPECT_TRUE(store->isAuthenticated());
    EXPECT_TRUE(store->isOwner());
    EXPECT_EQ(store->getFirstName(), "Asha");
    EXPECT_EQ(store->getOrganizationId(), 3);
    EXPECT_EQ(store->getOrganizationName(), QString::fromUtf8("Acme Café"));
    EXPECT_EQ(store->getOrganizationSlug(), "acme-cafe");
    // Qt treats a null string and an empty one as equal here, so either passes; a missing value
    // would not.
    EXPECT_EQ(store->getOrganizationGstNumber(), "");
    EXPECT_FALSE(store->getOrganizationLogo().has_value());
    EXPECT_FALSE(store->getTaxIncluded());
    EXPECT_EQ(store->getOrganizationUpiId(), "acme@upi");
    EXPECT_TRUE(store->hasDefaultBillPrinter());
    EXPECT_EQ(store->getDefaultBillPrinterType(), "usb");
    EXPECT_EQ(store->getMenuSortOption(), "price_low_to_high");
    EXPECT_TRUE(store->getMenuCompactView());
    EXPECT_FALSE(store->getWindowsAutoUpdate());
    // Types survive: 1.0 stays a double, 2 an integer.
    EXPECT_EQ(store->getDouble(QStringLiteral("tts_pitch")), 1.0);
    // Reading doesn't convert between number types, even for a whole number such as 1.0. The
    // integer getter gives no value for a key saved as a double, and the reverse holds for the
    // theme mode below.
    EXPECT_FALSE(store->getInt(QStringLiteral("tts_pitch")).has_value());
    EXPECT_EQ(store->getInt(QStringLiteral("theme_mode")), 2);
    EXPECT_FALSE(store->getDouble(QStringLiteral("theme_mode")).has_value());
    EXPECT_EQ(store->getBool(QStringLiteral("onboarding_notifications_scheduled")), true);
    // The prefix selects keys but isn't cut off them: the full key comes back.
    EXPECT_EQ(store->keysWithPrefix(QStringLiteral("fcm_processed_")), QStringList{QStringLiteral("fcm_processed_abc")});

    // The token is not in the preference file; both files are private.
    QFile file(store->filePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Searches the raw bytes rather than a particular key, so the token would be found wherever in
    // the file it was written.
    EXPECT_FALSE(file.readAll().contains("tok-123"));
    EXPECT_EQ(fileMode(store->filePath()), 0600);
    EXPECT_EQ(fileMode(QDir(m_folder).filePath(QStringLiteral("session_secret.json"))), 0600);
}

// A second save merges into the first: fields it sets replace the old ones, and fields it leaves
// unset keep their earlier values. Here the id goes from 1 to 2 while the payment id and logo from
// the first save stay.
TEST_F(StorageManagerTest, OrganizationDataKeepsOmittedValues)
{
    auto store = open();
    StorageManager::OrganizationData first;
    first.id = 1;
    first.name = QStringLiteral("A");
    first.upiId = QStringLiteral("a@upi");
    first.logo = QStringLiteral("https://x/logo.png");
    ASSERT_TRUE(run(store->saveOrganizationData(first)));
    StorageManager::OrganizationData second;
    second.id = 2;
    second.name = QStringLiteral("B");
    second.gstNumber = QString();
    ASSERT_TRUE(run(store->saveOrganizationData(second)));
    EXPECT_EQ(store->getOrganizationId(), 2);
    EXPECT_EQ(store->getOrganizationUpiId(), "a@upi");
    EXPECT_EQ(store->getOrganizationLogo(), "https://x/logo.png");
    EXPECT_EQ(store->getOrganizationGstNumber(), "");
    // Neither save set the tax flag, so the getter still gives its default.
    EXPECT_TRUE(store->getTaxIncluded());
}

TEST_F(StorageManagerTest, SmallRules)
{
    auto store = open();
    // Pairs a stored role text with the expected answer. The three spellings of owner show that
    // case is ignored; the last row shows that another role isn't taken for an owner.
    struct Role {
        const char *role;
        bool owner;
    } roles[] = {{"OWNER", true}, {"Owner", true}, {"owner", true}, {"admin", false}};
    for (const auto &r : roles) {
        ASSERT_TRUE(run(store->saveString(QStringLiteral("role"), QString::fromLatin1(r.role))));
        EXPECT_EQ(store->isOwner(), r.owner) << r.role;
    }
    // Leaving out both names is a successful save that stores nothing, so the first name stays
    // unset rather than becoming empty.
    EXPECT_TRUE(run(store->saveUserProfile(std::nullopt, std::nullopt)));
    EXPECT_FALSE(store->getFirstName().has_value());
    ASSERT_TRUE(run(store->saveString(QStringLiteral("default_bill_printer_name"), QStringLiteral("P"))));
    EXPECT_TRUE(store->hasDefaultBillPrinter());  // the name alone is enough
    EXPECT_FALSE(store->getDefaultBillPrinterAddress().has_value());
    EXPECT_TRUE(run(store->clearDefaultBillPrinter()));
    EXPECT_FALSE(store->hasDefaultBillPrinter());
    // Wrongly typed values read as the getter's default.
    ASSERT_TRUE(run(store->saveString(QStringLiteral("organization_id"), QStringLiteral("3"))));
    EXPECT_FALSE(store->getOrganizationId().has_value());
    // The text "false" isn't a boolean, so the getter falls back to true. Had the text been
    // converted, the answer would have been false, which is why this value tells the two
    // behaviours apart.
    ASSERT_TRUE(run(store->saveString(QStringLiteral("tax_included"), QStringLiteral("false"))));
    EXPECT_TRUE(store->getTaxIncluded());
    ASSERT_TRUE(run(store->saveInt(QStringLiteral("menu_sort_option"), 1)));
    EXPECT_EQ(store->getMenuSortOption(), "default");
    // JSON has no way to write a value that is not a number, and the save reports false for it.
    EXPECT_FALSE(run(store->saveDouble(QStringLiteral("tts_pitch"), std::nan(""))));
}

// Clearing must empty both memory and disk yet leave the store usable, so the test checks the same
// store first and then a reopened one.
TEST_F(StorageManagerTest, ClearAllDataRemovesEveryKeyAndStaysOpen)
{
    auto store = open();
    ASSERT_TRUE(run(store->saveAuthData(QStringLiteral("1"), QStringLiteral("owner"), QStringLiteral("t"), 1)));
    ASSERT_TRUE(run(store->saveTaxIncluded(false)));
    // These keys have no getter of their own in this test; they show that clearing isn't limited
    // to the settings with named writers.
    for (const char *key : {"theme_mode", "icon_metadata_1", "fcm_order_processed_9"})
        ASSERT_TRUE(run(store->saveInt(QString::fromLatin1(key), 1)));
    ASSERT_TRUE(run(store->saveDouble(QStringLiteral("tts_speech_rate"), 0.5)));
    ASSERT_TRUE(run(store->saveString(QStringLiteral("current_app_icon"), QStringLiteral("{}"))));
    EXPECT_TRUE(run(store->clearAllData()));
    EXPECT_TRUE(store->isReady());
    EXPECT_TRUE(store->getTaxIncluded());
    EXPECT_FALSE(store->getToken().has_value());
    // An empty prefix matches each key, so an empty list means that nothing at all is left.
    EXPECT_TRUE(store->keysWithPrefix(QString()).isEmpty());
    EXPECT_FALSE(QFile::exists(QDir(m_folder).filePath(QStringLiteral("session_secret.json"))));
    auto reopened = open();
    EXPECT_FALSE(reopened->getToken().has_value());
    EXPECT_FALSE(reopened->getInt(QStringLiteral("theme_mode")).has_value());
    EXPECT_TRUE(run(reopened->saveBool(QStringLiteral("k"), true)));
}

// Clearing the session drops the sign-in and the general settings but keeps both default printers
// with their name, address and type.
TEST_F(StorageManagerTest, SignOutClearKeepsOnlyTheTillPrinters)
{
    auto store = open();
    ASSERT_TRUE(run(store->saveAuthData(QStringLiteral("1"), QStringLiteral("owner"), QStringLiteral("t"), 1)));
    ASSERT_TRUE(run(store->saveDefaultBillPrinter(QStringLiteral("Counter"), QStringLiteral("usb://c"), QStringLiteral("usb"))));
    ASSERT_TRUE(run(store->saveDefaultKotPrinter(QStringLiteral("Kitchen"), QStringLiteral("net://k"), QStringLiteral("network"))));
    for (const char *key : {"theme_mode", "menu_sort_option_x", "windows_auto_update_enabled"})
        ASSERT_TRUE(run(store->saveInt(QString::fromLatin1(key), 1)));
    EXPECT_TRUE(run(store->clearSessionData()));
    EXPECT_FALSE(store->getToken().has_value());
    EXPECT_FALSE(store->isAuthenticated());
    EXPECT_FALSE(store->getInt(QStringLiteral("theme_mode")).has_value());
    EXPECT_FALSE(store->getInt(QStringLiteral("windows_auto_update_enabled")).has_value());
    // Opened after the clear, so it shows what was written, while the first store shows what is
    // still held in memory. The loop holds both to the same expectations.
    const auto reopened = open();
    for (const StorageManager *reader : {store.get(), reopened.get()}) {  // held and written alike
        EXPECT_EQ(reader->getDefaultBillPrinterName(), QStringLiteral("Counter"));
        EXPECT_EQ(reader->getDefaultBillPrinterAddress(), QStringLiteral("usb://c"));
        EXPECT_EQ(reader->getDefaultBillPrinterType(), QStringLiteral("usb"));
        EXPECT_EQ(reader->getDefaultKotPrinterName(), QStringLiteral("Kitchen"));
        EXPECT_EQ(reader->getDefaultKotPrinterAddress(), QStringLiteral("net://k"));
        EXPECT_EQ(reader->getDefaultKotPrinterType(), QStringLiteral("network"));
        // Two printers with three fields each make six keys. Counting them all catches a leftover
        // key that the named getters wouldn't reveal.
        EXPECT_EQ(reader->keysWithPrefix(QString()).size(), 6);
    }
}

TEST_F(StorageManagerTest, CorruptFileIsKeptAsideAndStoreOpensEmpty)
{
    // The samples differ in kind: an object cut off midway, valid JSON whose top level is an
    // array, bytes that aren't UTF-8, and 5000 opening brackets that nest deeply and never close.
    // Each must lead to the same recovery.
    for (const QByteArray &garbage : {QByteArray("{\"user_id\": 4,"), QByteArray("[1,2]"), QByteArray("\xff\xfe\x00"),
                                      QByteArray(5000, '[')}) {
        // Removes the copy set aside in the previous round, so that its presence later proves that
        // this round's file was kept.
        QFile::remove(QDir(m_folder).filePath(QStringLiteral("preferences.json.corrupt")));
        QFile file(QDir(m_folder).filePath(QStringLiteral("preferences.json")));
        // Truncating matters from the second round on, when the file still holds the good content
        // saved at the end of the round before.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(garbage);
        file.close();
        auto store = open();
        ASSERT_TRUE(store->isReady());
        EXPECT_FALSE(store->getUserId().has_value());
        EXPECT_TRUE(QFile::exists(QDir(m_folder).filePath(QStringLiteral("preferences.json.corrupt"))));
        EXPECT_TRUE(run(store->saveInt(QStringLiteral("user_id"), 5)));
        // The save after recovery must produce a readable file again, so the value is read through
        // a newly opened store and not the one that saved it.
        EXPECT_EQ(open()->getUserId(), 5);
    }
}

TEST_F(StorageManagerTest, StoreWithoutAUsableFileRunsFromMemoryAndWritesReportFalse)
{
    // Where no file can be opened the run still holds what it is told: a
    // closed store would show a signed-in owner the staff view.
    const QString asFile = QDir(m_folder).filePath(QStringLiteral("not-a-folder"));
    // An ordinary file stands where the store expects a folder, so nothing can be created beneath
    // it, whatever rights the process has.
    QFile f(asFile);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    // The preference file's name taken by a folder: it cannot be read, and
    // must never be written over either.
    const QString unreadable = QDir(m_folder).filePath(QStringLiteral("unreadable"));
    ASSERT_TRUE(QDir().mkpath(QDir(unreadable).filePath(QStringLiteral("preferences.json"))));
    for (const QString &folder : {asFile, unreadable}) {
        SCOPED_TRACE(folder.toStdString());
        std::vector<StorageManager::WriteFailure> told;
        // The lambda keeps a reference to the local list, so the reporter must be taken away
        // before the list goes out of scope.
        StorageManager::setWriteFailureReporter([&told](const StorageManager::WriteFailure &w) { told.push_back(w); });
        StorageManager store(folder, false);
        QCoro::waitFor(store.initialize());
        EXPECT_TRUE(store.isReady());
        EXPECT_TRUE(store.memoryOnlyReason().has_value());
        EXPECT_TRUE(store.getTaxIncluded());
        // The result speaks for the disk and the getter for memory: the save reports false, yet
        // the value reads back as true for the rest of the run.
        EXPECT_FALSE(run(store.saveBool(QStringLiteral("k"), true)));
        EXPECT_EQ(store.getBool(QStringLiteral("k")), true);
        EXPECT_FALSE(run(store.saveAuthData(QStringLiteral("1"), QStringLiteral("Owner"), QStringLiteral("t"), 1)));
        EXPECT_TRUE(store.isOwner());
        EXPECT_EQ(store.getToken(), QStringLiteral("t"));
        ASSERT_FALSE(told.empty());
        // The sign-in save came last, so the newest report must carry the session kind and not
        // that of the plain setting saved before it.
        EXPECT_EQ(told.back().kind, StorageManager::WriteFailure::Kind::Session);
        EXPECT_FALSE(told.back().reason.isEmpty());
        StorageManager::setWriteFailureReporter({});
    }
    // The folder under the preference file's name is still there, so neither opening nor saving
    // replaced it.
    EXPECT_TRUE(QFileInfo(QDir(unreadable).filePath(QStringLiteral("preferences.json"))).isDir());
}

// A full disk: every write fails, says why, and leaves the files of the last
// good write whole, so the next start has them.
TEST_F(StorageManagerTest, FullDiskKeepsTheOldFilesWholeAndSaysWhy)
{
    // A small file system of its own can be filled without touching the machine's disk. Where it
    // can't be set up, the test is skipped with the reason instead of failing.
    test::SmallTmpfs disk(QStringLiteral("quorvel-prefs-full"));
    if (!disk.ok())
        GTEST_SKIP() << disk.error().toStdString();
    using Kind = StorageManager::WriteFailure::Kind;
    std::vector<StorageManager::WriteFailure> told;
    StorageManager::setWriteFailureReporter([&told](const StorageManager::WriteFailure &w) { told.push_back(w); });
    const QString prefs = QDir(disk.path()).filePath(QStringLiteral("preferences.json"));
    const QString secret = QDir(disk.path()).filePath(QStringLiteral("session_secret.json"));
    {
        StorageManager store(disk.path(), false);
        QCoro::waitFor(store.initialize());
        ASSERT_TRUE(run(store.saveDefaultBillPrinter(QStringLiteral("Counter"), QStringLiteral("usb://c"), QStringLiteral("usb"))));
        ASSERT_TRUE(run(store.saveAuthData(QStringLiteral("9876543210"), QStringLiteral("owner"), QStringLiteral("tok-1"), 1)));
        // Taken after two good saves and before the disk fills, these bytes are what each failed
        // write below must leave unchanged. Both must be non-empty, or unreadable files would
        // compare as equal.
        const QByteArray prefsBefore = readAll(prefs);
        const QByteArray secretBefore = readAll(secret);
        ASSERT_FALSE(prefsBefore.isEmpty());
        ASSERT_FALSE(secretBefore.isEmpty());
        ASSERT_TRUE(disk.fill());
        told.clear();

        // One row per kind of save, with the result and failure kind it must give on a full disk.
        struct Case {
            const char *what;
            // Holds a function that makes the task, not the task itself, because a QCoro task
            // starts running when it is created. This way each write begins inside the loop, after
            // the list of failures has been cleared.
            std::function<QCoro::Task<bool>()> write;
            bool result;  // what the writer reports (some report true whatever the disk did)
            Kind kind;
        };
        // The tax row is the one that expects true: its save doesn't pass the disk failure on in
        // its result, so the reporter is the only sign of it. The session and profile rows expect
        // the session kind, the others the setting kind.
        const Case cases[] = {
            {"session", [&] { return store.saveAuthData(QStringLiteral("9876543210"), QStringLiteral("owner"), QStringLiteral("tok-2"), 2); }, false, Kind::Session},
            {"profile", [&] { return store.saveUserProfile(QStringLiteral("Asha"), std::nullopt); }, false, Kind::Session},
            {"printer", [&] { return store.saveDefaultKotPrinter(QStringLiteral("Kitchen"), QStringLiteral("k"), QStringLiteral("usb")); }, false, Kind::Setting},
            {"compact view", [&] { return store.setMenuCompactView(true); }, false, Kind::Setting},
            {"tax", [&] { return store.saveTaxIncluded(false); }, true, Kind::Setting},
            {"theme", [&] { return store.saveInt(QStringLiteral("theme_mode"), 2); }, false, Kind::Setting},
        };
        for (const Case &c : cases) {
            SCOPED_TRACE(c.what);
            // Emptied for each row, so a report left from the previous write can't satisfy the
            // checks below.
            told.clear();
            EXPECT_EQ(run(c.write()), c.result);
            ASSERT_FALSE(told.empty()) << "the failure reached nobody";
            EXPECT_EQ(told.back().kind, c.kind);
            EXPECT_EQ(told.back().reason, QStringLiteral("the disk is full"));
            EXPECT_EQ(readAll(prefs), prefsBefore);
            EXPECT_EQ(readAll(secret), secretBefore);
        }
        // The run goes on with what it was told.
        EXPECT_EQ(store.getUserId(), 2);
        // This token comes from the first row, whose save returned false. Memory has moved on to
        // the second sign-in while the file still holds the first.
        EXPECT_EQ(store.getToken(), QStringLiteral("tok-2"));
        EXPECT_EQ(store.getDefaultKotPrinterName(), QStringLiteral("Kitchen"));
        // No half-written temporary file is left taking space.
        QStringList names = QDir(disk.path()).entryList(QDir::Files | QDir::Hidden);
        // Sorting makes the comparison independent of the listing order, and the dot puts the
        // filler first. Hidden files are listed too, so a temporary file with a leading dot would
        // also show up.
        names.sort();
        EXPECT_EQ(names, QStringList({QStringLiteral(".filler"), QStringLiteral("preferences.json"),
                                      QStringLiteral("session_secret.json")}));
    }
    // The next start has the last good write whole.
    {
        // Opened while the disk is still full: starting needs only to read, so the store runs from
        // its files and not from memory alone. It finds the first token and user 1, not the values
        // that failed to land.
        StorageManager next(disk.path(), false);
        QCoro::waitFor(next.initialize());
        EXPECT_FALSE(next.memoryOnlyReason().has_value());
        EXPECT_EQ(next.getToken(), QStringLiteral("tok-1"));
        EXPECT_EQ(next.getUserId(), 1);
        EXPECT_EQ(next.getDefaultBillPrinterName(), QStringLiteral("Counter"));
        // Room again: writes land.
        disk.unfill();
        EXPECT_TRUE(run(next.setMenuCompactView(true)));
    }
    // A third store is needed to show that the write made after space was freed reached the disk,
    // since the previous one would also answer from memory.
    StorageManager again(disk.path(), false);
    QCoro::waitFor(again.initialize());
    EXPECT_TRUE(again.getMenuCompactView());
    StorageManager::setWriteFailureReporter({});
}

// A disk that turns read-only: writes fail and say so; a store whose folder
// cannot be made there still runs from memory with the right role.
TEST_F(StorageManagerTest, ReadOnlyDiskKeepsTheRunAndSaysWhy)
{
    test::SmallTmpfs disk(QStringLiteral("quorvel-prefs-ro"));
    if (!disk.ok())
        GTEST_SKIP() << disk.error().toStdString();
    std::vector<StorageManager::WriteFailure> told;
    StorageManager::setWriteFailureReporter([&told](const StorageManager::WriteFailure &w) { told.push_back(w); });
    const QString prefs = QDir(disk.path()).filePath(QStringLiteral("preferences.json"));
    StorageManager store(disk.path(), false);
    QCoro::waitFor(store.initialize());
    // Saved while the disk is still writable, so there is a real file to compare against after the
    // switch.
    ASSERT_TRUE(run(store.saveDefaultBillPrinter(QStringLiteral("Counter"), QStringLiteral("usb://c"), QStringLiteral("usb"))));
    const QByteArray before = readAll(prefs);
    ASSERT_TRUE(disk.setReadOnly(true));

    told.clear();
    EXPECT_FALSE(run(store.saveDefaultKotPrinter(QStringLiteral("Kitchen"), QStringLiteral("k"), QStringLiteral("usb"))));
    // The list was cleared just before, so this demands exactly one report for one failed save,
    // though the printer save covers three fields.
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told.back().kind, StorageManager::WriteFailure::Kind::Setting);
    EXPECT_TRUE(told.back().reason.contains(QStringLiteral("read-only"))) << told.back().reason.toStdString();
    EXPECT_EQ(readAll(prefs), before);

    // A store on the read-only disk opens from its file; one whose folder
    // cannot be made runs from memory. Either way a signed-in owner stays the
    // owner for the run and the organization's slug is there.
    for (const QString &folder : {disk.path(), QDir(disk.path()).filePath(QStringLiteral("Quorvel"))}) {
        SCOPED_TRACE(folder.toStdString());
        StorageManager other(folder, false);
        QCoro::waitFor(other.initialize());
        ASSERT_TRUE(other.isReady());
        // For the disk's own folder the file can be read, so no reason is expected; for the
        // subfolder, which can't be created, there must be one.
        EXPECT_EQ(other.memoryOnlyReason().has_value(), folder != disk.path());
        told.clear();
        EXPECT_FALSE(run(other.saveAuthData(QStringLiteral("9876543210"), QStringLiteral("owner"), QStringLiteral("tok"), 1)));
        StorageManager::OrganizationData org;
        org.id = 1;
        org.name = QStringLiteral("Demo");
        org.slug = QStringLiteral("demo");
        EXPECT_FALSE(run(other.saveOrganizationData(org)));
        EXPECT_TRUE(other.isOwner());
        EXPECT_EQ(other.getOrganizationSlug(), QStringLiteral("demo"));
        ASSERT_FALSE(told.empty());
        // Two saves fail in this round, and the first report must belong to the sign-in, which was
        // made first.
        EXPECT_EQ(told.front().kind, StorageManager::WriteFailure::Kind::Session);
        EXPECT_TRUE(told.front().reason.contains(QStringLiteral("read-only"))) << told.front().reason.toStdString();
    }
    EXPECT_FALSE(QFile::exists(QDir(disk.path()).filePath(QStringLiteral("Quorvel"))));
    EXPECT_TRUE(disk.setReadOnly(false));
    StorageManager::setWriteFailureReporter({});
}

// Here the store opens normally and the disk fails later, so values loaded or saved earlier must
// survive next to those whose write failed.
TEST_F(StorageManagerTest, FailedDiskWriteKeepsValuesForTheRun)
{
    auto store = open();
    ASSERT_TRUE(run(store->saveInt(QStringLiteral("user_id"), 1)));
    // A folder where the file belongs makes every disk write fail, even for root.
    ASSERT_TRUE(QFile::remove(store->filePath()));
    ASSERT_TRUE(QDir().mkpath(store->filePath()));
    EXPECT_FALSE(run(store->setMenuCompactView(true)));
    EXPECT_TRUE(store->getMenuCompactView());  // the new value holds for the run
    EXPECT_TRUE(run(store->saveTaxIncluded(false)));  // reports true whatever the disk did
    EXPECT_FALSE(store->getTaxIncluded());
    EXPECT_FALSE(run(store->saveDefaultKotPrinter(QStringLiteral("K"), QStringLiteral("a"), QStringLiteral("usb"))));
    EXPECT_EQ(store->getDefaultKotPrinterName(), "K");
    // The file that held this value has been deleted, so the answer can only come from memory, and
    // the failed writes since then haven't disturbed it.
    EXPECT_EQ(store->getUserId(), 1);
}

// Starts 101 saves on one store before waiting for the first: 50 integers, one sign-in and 50
// doubles. None may overwrite another's change.
TEST_F(StorageManagerTest, ConcurrentWritesAllLand)
{
    auto store = open();
    // The tasks are kept here until they are awaited one by one further down. As each begins on
    // creation, the saves can overlap instead of running strictly one after the other.
    std::vector<QCoro::Task<bool>> tasks;
    for (int i = 0; i < 50; ++i)
        tasks.push_back(store->saveInt(QStringLiteral("k%1").arg(i), i));
    tasks.push_back(store->saveAuthData(QStringLiteral("9"), QStringLiteral("admin"), QStringLiteral("tok"), 7));
    for (int i = 0; i < 50; ++i)
        tasks.push_back(store->saveDouble(QStringLiteral("d%1").arg(i), i + 0.5));
    for (auto &t : tasks)
        EXPECT_TRUE(QCoro::waitFor(t));
    // Reading through a new store matters, as a change lost on its way to disk could still be
    // present in the first one's memory.
    auto reopened = open();
    for (int i = 0; i < 50; ++i) {
        EXPECT_EQ(reopened->getInt(QStringLiteral("k%1").arg(i)), i);
        // Halves are exact in binary, so plain equality is enough: for 7 the integer key gives 7
        // and the double key 7.5.
        EXPECT_EQ(reopened->getDouble(QStringLiteral("d%1").arg(i)), i + 0.5);
    }
    EXPECT_EQ(reopened->getToken(), "tok");
    EXPECT_EQ(reopened->getUserId(), 7);
}

// Pointing the shared instance at another folder takes effect through resetInstance, and the new
// instance needs its own initialization before it is ready.
TEST_F(StorageManagerTest, ProcessWideInstanceCanBeRedirected)
{
    StorageManager::resetInstance(m_folder);
    QCoro::waitFor(StorageManager::instance().initialize());
    EXPECT_TRUE(StorageManager::instance().isReady());
    EXPECT_EQ(StorageManager::instance().folder(), m_folder);
    StorageManager::resetInstance(test::makeScratchDir(QStringLiteral("quorvel-prefs-other")));
    // The instance before this reset was ready, so a false answer shows that the reset replaced
    // that state and doesn't initialize by itself.
    EXPECT_FALSE(StorageManager::instance().isReady());
}
