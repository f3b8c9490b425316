// The plug-ins kept in libraries of their own: the document database and the
// printers as the host publishes them, loading their library at first use,
// against the real libraries and against one that cannot be loaded.
#include "engine/lazy_library.h"
#include "engine/plugin_names.h"
#include "host/plugins/lazy_document_database.h"
#include "host/plugins/lazy_printers_plugin.h"
#include "host/plugins/plugin_library.h"
#include "tests/live/emulator_rest.h"
#include "tests/support/test_env.h"

#include <QFile>
#include <QObject>
#include <gtest/gtest.h>

#include <memory>
#include <thread>

using namespace quorvel;
using namespace quorvel::host;
using namespace quorvel::test;

namespace {

const QString kPlugins = QStringLiteral(QUORVEL_TEST_PLUGINS_DIR);

// Points at a fresh scratch folder that holds no library, so each load fails. It is static because
// the database keeps using the library it was given, which therefore has to live at least as long.
PluginLibrary &missingLibrary()
{
    static PluginLibrary library(makeScratchDir(QStringLiteral("no-plugins")), QStringLiteral("quorvel_firestore_plugin"),
                                 QByteArrayLiteral("quorvel_create_document_database"));
    return library;
}

// The parent path and the collection name together address tables/acme/tables, which is where the
// test below stores its document t1.
CollectionQuery tablesQuery()
{
    return {QStringLiteral("tables/acme"), QStringLiteral("tables"), {}, {{QStringLiteral("table_number"), false}}};
}

}  // namespace

TEST(PluginLibraries, DocumentDatabaseLoadsAtFirstQueryWithTheSettingsGivenBefore)
{
    const QString host = firestoreEmulatorHost();
    ASSERT_FALSE(host.isEmpty()) << "the firestore fixture is not running";
    // A project id of its own keeps this test's documents apart from those of other tests on the
    // same emulator.
    EmulatorRest rest(host, uniqueProjectId("lazy-db"));
    ASSERT_TRUE(rest.clear());
    ASSERT_TRUE(rest.putDocument("tables/acme/tables/t1", {{"table_number", fsInt(1)}}));

    PluginLibrary library(kPlugins, QStringLiteral("quorvel_firestore_plugin"), QByteArrayLiteral("quorvel_create_document_database"));
    // The library loads on another thread while the start-up goes on; the
    // first query waits for it.
    std::thread loader([&] { library.factory(); });
    LazyDocumentDatabase database(library);
    EXPECT_EQ(database.registrationName(), QString::fromLatin1(plugin_names::kDocumentDatabase));
    EXPECT_FALSE(database.isConfigured());
    // The settings may arrive before the library is there, since the loader thread may still be
    // busy. They count as configured at once and have to reach the real database when the first
    // query needs it.
    database.configure(DocumentDatabaseSettings{rest.projectId(), QStringLiteral("(default)"), host, false, {}});
    EXPECT_TRUE(database.isConfigured());
    database.enableNetwork();

    QObject context;
    std::vector<std::vector<StoredDocument>> snapshots;
    QStringList errors;
    auto subscription = database.listen(
        tablesQuery(), &context, [&](const std::vector<StoredDocument> &docs) { snapshots.push_back(docs); },
        [&](const QString &e) { errors << e; });
    // Joined before the next ASSERT, because a failed ASSERT returns from the test and destroying
    // a thread that is still joinable ends the whole program.
    loader.join();
    // An error ends the wait as well, so a failing query is reported with its own text and not as
    // a timeout.
    ASSERT_TRUE(waitUntil([&] { return !snapshots.empty() || !errors.isEmpty(); }));
    ASSERT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
    // The listener may deliver more than one snapshot, so only the latest is compared.
    ASSERT_EQ(snapshots.back().size(), 1u);
    EXPECT_EQ(snapshots.back()[0].id, QStringLiteral("t1"));
    subscription.reset();

    // The cloud core sets the shared database up.
    auto shared = std::make_shared<LazyDocumentDatabase>(library);
    // The core and the test share one database object, so initialising the app through the core
    // has to be visible on the test's own pointer.
    CloudCore core(shared);
    EXPECT_FALSE(core.isAppInitialized());
    core.initializeApp(DocumentDatabaseSettings{rest.projectId(), QStringLiteral("(default)"), host, false, {}});
    EXPECT_TRUE(core.isAppInitialized());
    EXPECT_TRUE(shared->isConfigured());
}

TEST(PluginLibraries, ADatabaseThatCannotBeLoadedAnswersEveryCallWithAnError)
{
    LazyDocumentDatabase database(missingLibrary());
    database.configure(DocumentDatabaseSettings{QStringLiteral("p"), QStringLiteral("(default)"), QStringLiteral("127.0.0.1:1"), false, {}});
    // Being configured says only that settings were given; the missing library shows up in the
    // calls that follow.
    EXPECT_TRUE(database.isConfigured());
    database.enableNetwork();

    QObject context;
    QStringList errors;
    int snapshots = 0, documents = 0;
    auto subscription = database.listen(tablesQuery(), &context, [&](const auto &) { ++snapshots; }, [&](const QString &e) { errors << e; });
    database.getDocument(QStringLiteral("app_version/windows"), &context, [&](const auto &) { ++documents; },
                         [&](const QString &e) { errors << e; });
    // Like the client's own answers, the errors come on a later turn.
    EXPECT_TRUE(errors.isEmpty());
    // One error is expected from the listener and one from the single read. Waiting runs the event
    // loop, which is what lets them arrive.
    ASSERT_TRUE(waitUntil([&] { return errors.size() == 2; }));
    for (const QString &e : errors)
        EXPECT_TRUE(e.contains(QStringLiteral("could not be loaded"))) << e.toStdString();
    EXPECT_EQ(snapshots, 0);
    EXPECT_EQ(documents, 0);
    subscription->cancel();

    // A context gone before the answer hears nothing.
    QStringList late;
    {
        // Destroyed at the end of this block, before the event loop turns again, so the pending
        // answer has lost its receiver.
        QObject gone;
        database.getDocument(QStringLiteral("x/y"), &gone, [](const auto &) {}, [&](const QString &e) { late << e; });
    }
    QObject other;
    bool done = false;
    // Serves as a marker: it is asked after the dropped call, so once its error has arrived the
    // earlier one has had its turn, and an empty list means it was really suppressed.
    database.getDocument(QStringLiteral("x/y"), &other, [](const auto &) {}, [&](const QString &) { done = true; });
    ASSERT_TRUE(waitUntil([&] { return done; }));
    EXPECT_TRUE(late.isEmpty());
}

TEST(PluginLibraries, PrintersLoadTheirLibraryOrFailEachCallWithAPrinterError)
{
    PluginLibrary library(kPlugins, QStringLiteral("quorvel_cups_plugin"), QByteArrayLiteral("quorvel_create_printers_plugin"));
    // The same entry name is first shown to load from the real folder, so the failure below comes
    // from the empty folder and not from a misspelt name.
    ASSERT_NE(library.factory(), nullptr) << library.errorString().toStdString();
    EXPECT_TRUE(library.errorString().isEmpty());

    PluginLibrary missing(makeScratchDir(QStringLiteral("no-printers")), QStringLiteral("quorvel_cups_plugin"),
                          QByteArrayLiteral("quorvel_create_printers_plugin"));
    LazyPrintersPlugin printers(missing);
    EXPECT_EQ(printers.registrationName(), QString::fromLatin1(plugin_names::kPrinters));
    // Neither call throws by itself. The failure is carried in the returned future and is thrown
    // when the future is waited for.
    auto list = printers.getAvailablePrinters();
    auto job = printers.submitRawJob(QStringLiteral("Kitchen"), QByteArrayLiteral("\x1b@"), true);
    // Each lambda is called on the spot and turns its outcome into text. A future that finishes
    // without an exception gives an empty string, which fails the prefix check below, and an
    // exception of another type is not caught here and fails the test.
    for (const QString &failure : {[&] {
                                       try {
                                           list.waitForFinished();
                                           return QString();
                                       } catch (const PrinterError &e) {
                                           return QString::fromUtf8(e.what());
                                       }
                                   }(),
                                   [&] {
                                       try {
                                           job.waitForFinished();
                                           return QString();
                                       } catch (const PrinterError &e) {
                                           return QString::fromUtf8(e.what());
                                       }
                                   }()})
        EXPECT_TRUE(failure.startsWith(QStringLiteral("The printers could not be reached: "))) << failure.toStdString();

    // A symbol the library does not have is a failure too, not a crash.
    PluginLibrary wrongEntry(kPlugins, QStringLiteral("quorvel_cups_plugin"), QByteArrayLiteral("no_such_entry"));
    // The library itself loads in this case and only the lookup of the function fails, yet the
    // caller sees the same null result with a reason.
    EXPECT_EQ(wrongEntry.factory(), nullptr);
    EXPECT_FALSE(wrongEntry.errorString().isEmpty());
}

// A library loaded at first use: by path or by the name and version a program
// would be linked with; one that cannot be loaded, or lacks the function
// asked for, answers null with the reason, every time, and never crashes.
TEST(PluginLibraries, LazyLibraryAnswersAFunctionOrWhyNot)
{
    const QString notALibrary = makeScratchDir(QStringLiteral("not-a-library")) + QStringLiteral("/libfake.so");
    {
        // The inner block closes the file, so its bytes are on disk before the loader looks at it.
        QFile file(notALibrary);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("not an ELF file\n");
    }
    struct Case {
        const char *label;
        QString fileName;
        int version;
        const char *symbol;
        bool found;
    };
    // With a version, the name stands for a system library, so "crypto" and 3 mean libcrypto.so.3.
    // The rows with -1 give a path and no version, and the plug-in's path even leaves out the file
    // suffix.
    const Case cases[] = {
        {"a system library by name and version", QStringLiteral("crypto"), 3, "EVP_MD_CTX_new", true},
        {"a function the library does not have", QStringLiteral("crypto"), 3, "quorvel_no_such_function", false},
        {"a library the system does not have", QStringLiteral("quorvel_no_such_library"), 7, "f", false},
        {"a file that is not a library", notALibrary, -1, "f", false},
        {"a plug-in by path", kPlugins + QStringLiteral("/quorvel_cups_plugin"), -1, "quorvel_create_printers_plugin", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        LazyLibrary library(c.fileName, c.version);
        // From two threads at once, as the background load and a first use
        // may ask.
        QFunctionPointer fromThread = nullptr;
        std::thread other([&] { fromThread = library.resolve(c.symbol); });
        const QFunctionPointer here = library.resolve(c.symbol);
        // The join comes before the result is read: it makes the other thread's write visible
        // here, and without it the comparison would be a data race.
        other.join();
        EXPECT_EQ(here, fromThread);
        EXPECT_EQ(here != nullptr, c.found) << library.errorString().toStdString();
        // The error text has to be empty exactly when the function was found, so a missing
        // function in a library that loaded well also needs a reason.
        EXPECT_EQ(library.errorString().isEmpty(), c.found) << library.errorString().toStdString();
        // Asked again, the same answer.
        EXPECT_EQ(library.resolve(c.symbol), here);
    }
}
