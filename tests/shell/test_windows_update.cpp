// The self-update against real parts: the Firestore emulator holds the version
// document, a local https server (with a certificate made by the test) serves
// the package and its signature, the test makes its own Ed25519 key pair, and
// a stand-in launcher program records the argument vector it was started with.
#include "app/services/update_signature.h"
#include "app/services/windows_update_service.h"
#include "app/utils/clock.h"
#include "host/plugins/firestore/firestore_document_database.h"
#include "tests/data/run_task.h"
#include "tests/shell/wait.h"
#include "tests/support/firestore_rest.h"
#include "tests/support/test_env.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslSocket>
#include <QTcpServer>
#include <QUuid>

#include <openssl/evp.h>

#include <map>
#include <memory>

using namespace quorvel;
using namespace quorvel::test;

namespace {

// A tiny https server: GET of a known path answers its bytes, anything else 404.
class HttpsFileServer : public QTcpServer {
public:
    // Port 0 lets the system choose a free port, which `url()` reads back through `serverPort()`.
    // A failed `listen` is not reported here; `SetUp` asserts `isListening()`.
    HttpsFileServer(QSslCertificate cert, QSslKey key)
        : m_cert(std::move(cert))
        , m_key(std::move(key))
    {
        listen(QHostAddress::LocalHost, 0);
    }
    QString url(const QString &path) const { return QStringLiteral("https://127.0.0.1:%1%2").arg(serverPort()).arg(path); }
    // Replaces any earlier body, so a test can swap what a path answers between two service
    // starts.
    void put(const QString &path, const QByteArray &body) { m_files[path] = body; }
    // Counts requests, including those answered with 404. The `count` test comes first because
    // `at` throws for a path that was not requested.
    int gets(const QString &path) const { return m_gets.count(path) ? m_gets.at(path) : 0; }
    // Sums over known and unknown paths alike, so 0 means no complete request header reached the
    // server.
    int totalGets() const
    {
        int n = 0;
        for (const auto &[p, c] : m_gets) n += c;
        return n;
    }

protected:
    // Takes over the raw descriptor before `QTcpServer` would wrap it in a plain socket, so each
    // connection speaks TLS from its first byte. It all runs in the test's own event loop: the
    // server answers only while that loop turns, as it does inside `runTask` or `waitUntil`.
    void incomingConnection(qintptr handle) override
    {
        auto *socket = new QSslSocket(this);
        if (!socket->setSocketDescriptor(handle)) {
            delete socket;
            return;
        }
        socket->setLocalCertificate(m_cert);
        socket->setPrivateKey(m_key);
        // A request header may arrive over several `readyRead` signals. The handler's copy of the
        // pointer keeps the collected bytes alive as long as the connection.
        auto buffer = std::make_shared<QByteArray>();
        connect(socket, &QSslSocket::readyRead, socket, [this, socket, buffer] {
            buffer->append(socket->readAll());
            // The blank line ends the header; until it is there, the handler returns and waits for
            // more bytes.
            const int end = buffer->indexOf("\r\n\r\n");
            if (end < 0)
                return;
            // "GET /quorvel.deb HTTP/1.1" splits into three words and the second is the path. A
            // line of one word gives an empty path, which is counted like any other.
            const QList<QByteArray> words = buffer->left(buffer->indexOf("\r\n")).split(' ');
            const QString path = words.size() > 1 ? QString::fromLatin1(words[1]) : QString();
            // Counted before the lookup, so a path that answers 404 shows up in `gets` too.
            m_gets[path] += 1;
            // Without this, later bytes on the same connection would find the old header end and
            // count the request twice.
            buffer->clear();
            QByteArray answer;
            if (auto it = m_files.find(path); it != m_files.end())
                answer = "HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(it->second.size())
                    + "\r\nConnection: close\r\n\r\n" + it->second;
            else
                answer = "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
            socket->write(answer);
            // Closes only after the pending answer has been written, in keeping with the
            // "Connection: close" header.
            socket->disconnectFromHost();
        });
        connect(socket, &QSslSocket::disconnected, socket, &QObject::deleteLater);
        // Concerns the server's end only; the client still checks the certificate by its own
        // configuration.
        connect(socket, &QSslSocket::sslErrors, socket, [socket](const QList<QSslError> &) { socket->ignoreSslErrors(); });
        // Comes last: the certificate and key must be set before the handshake, and the handlers
        // must be connected before data arrives.
        socket->startServerEncryption();
    }

private:
    QSslCertificate m_cert;
    QSslKey m_key;
    std::map<QString, QByteArray> m_files;
    std::map<QString, int> m_gets;
};

// An Ed25519 key pair made for the test.
struct SigningKey {
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key{EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519"), &EVP_PKEY_free};
    // Gives the raw 32-byte form of the key, which is what `Options::publicKey` receives. `len`
    // goes in as the room available and comes back as the length written.
    QByteArray publicKey() const
    {
        unsigned char raw[32];
        size_t len = sizeof raw;
        EVP_PKEY_get_raw_public_key(key.get(), raw, &len);
        return QByteArray(reinterpret_cast<const char *>(raw), static_cast<int>(len));
    }
    // Ed25519 takes the whole message in one call and no separate digest, hence the null digest
    // argument and `EVP_DigestSign` without update steps. The signature is 64 bytes.
    QByteArray sign(const QByteArray &message) const
    {
        std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
        EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, key.get());
        unsigned char sig[64];
        size_t len = sizeof sig;
        EVP_DigestSign(ctx.get(), sig, &len, reinterpret_cast<const unsigned char *>(message.constData()),
                       static_cast<size_t>(message.size()));
        return QByteArray(reinterpret_cast<const char *>(sig), static_cast<int>(len));
    }
    // Signs the manifest made from the version and the package's SHA-256, not the package bytes
    // themselves. The signature is therefore tied to both: the same bytes under another version
    // need another signature.
    QByteArray signPackage(const QString &version, const QByteArray &package) const
    {
        return sign(UpdateSignature::manifest(version, QCryptographicHash::hash(package, QCryptographicHash::Sha256)));
    }
};

// The certificate is made once for the suite; the server, Firestore project, signing key and
// scratch folder are new for every test. A test publishes a version document, puts files on the
// server, then runs a service from `makeService`, which stands for one program start. Results are
// read from the server's request counts, the update folder and the launcher's log.
class WindowsUpdateTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_dir = new QString(makeScratchDir(QStringLiteral("update-tls")));
        const QStringList args{QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                               QStringLiteral("ec"), QStringLiteral("-pkeyopt"), QStringLiteral("ec_paramgen_curve:prime256v1"),
                               QStringLiteral("-nodes"), QStringLiteral("-days"), QStringLiteral("2"),
                               QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1"),
                               QStringLiteral("-addext"), QStringLiteral("subjectAltName=IP:127.0.0.1"),
                               QStringLiteral("-keyout"), *s_dir + QStringLiteral("/key.pem"),
                               QStringLiteral("-out"), *s_dir + QStringLiteral("/cert.pem")};
        QProcess openssl;
        openssl.start(QStringLiteral("openssl"), args);
        // The outcome is not looked at here; if openssl is missing or fails, `SetUp` finds no
        // files to open and says so.
        openssl.waitForFinished(60000);
    }
    static void TearDownTestSuite()
    {
        QDir(*s_dir).removeRecursively();
        delete s_dir;
    }

    void SetUp() override
    {
        const QString host = firestoreEmulatorHost();
        QUORVEL_REQUIRE_REAL_PART(!host.isEmpty(), "the Cloud Firestore emulator (the ctest fixture firestore)");
        QFile certFile(*s_dir + QStringLiteral("/cert.pem"));
        QFile keyFile(*s_dir + QStringLiteral("/key.pem"));
        ASSERT_TRUE(certFile.open(QIODevice::ReadOnly) && keyFile.open(QIODevice::ReadOnly)) << "openssl made no certificate";
        cert = QSslCertificate(certFile.readAll());
        server = std::make_unique<HttpsFileServer>(cert, QSslKey(keyFile.readAll(), QSsl::Ec));
        ASSERT_TRUE(server->isListening());

        // "upd" and 12 random hex digits give each test a project of its own, so its version
        // document cannot mix with another test's.
        project = QStringLiteral("upd") + QUuid::createUuid().toString(QUuid::Id128).left(12);
        // The test publishes through this REST helper while the service reads through `db`; both
        // must name the same project and host.
        fs = std::make_unique<FirestoreRest>(project, host);
        db = std::make_unique<firestore::FirestoreDocumentDatabase>(
            DocumentDatabaseSettings{project, QStringLiteral("(default)"), host, false, {}});

        scratch = makeScratchDir(QStringLiteral("update"));
        launchLog = scratch + QStringLiteral("/launches.log");
        // The stand-in installer launcher: records its arguments and the
        // SHA-256 of the package it was given.
        const QString script = scratch + QStringLiteral("/launcher.sh");
        // The script's loop leaves `last` at the final argument, the package path, and hashes that
        // file. Arguments are joined with "|", so a launch logs "apt-get|install|--yes|<package
        // path>|<sha256>".
        QFile f(script);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // One whole line per launch, written at once.
        f.write("#!/bin/sh\nlast=\"\"; for a in \"$@\"; do last=\"$a\"; done\n"
                "sum=$(sha256sum \"$last\" | cut -d' ' -f1)\n"
                "line=$(printf '%s|' \"$@\")\n"
                "printf '%s%s\\n' \"$line\" \"$sum\" >> \"" + launchLog.toUtf8() + "\"\n");
        // Closing flushes the script, so it is complete before anything can start it.
        f.close();
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        launcherProgram = script;
    }
    void TearDown() override
    {
        // SetUp may have stopped early (a missing emulator skips the test).
        if (fs)
            fs->wipe();
        // `QDir` takes an empty path as the current directory, so without this check an early stop
        // in `SetUp` would delete the working folder.
        if (!scratch.isEmpty())
            QDir(scratch).removeRecursively();
    }

    // Writes the document that `makeService` names in `documentPath`, in Firestore's typed-value
    // form. A failed assertion here returns from this helper only; the calling test goes on,
    // marked as failed.
    void publish(const QString &version, const QString &url)
    {
        ASSERT_TRUE(fs->write(QStringLiteral("app_version/linux"),
                              {{"version", {{"stringValue", version.toStdString()}}},
                               {"download_url", {{"stringValue", url.toStdString()}}}}));
    }
    // Puts the package and its detached signature at the package path plus ".sig". The signature
    // covers `signedAs`, which may differ from the bytes served.
    void serve(const QString &version, const QByteArray &package, const QByteArray &signedAs)
    {
        server->put(QStringLiteral("/quorvel.deb"), package);
        server->put(QStringLiteral("/quorvel.deb.sig"), key.signPackage(version, signedAs));
    }

    // Each call acts as a fresh program start, while the update folder under `scratch` persists
    // between calls. No argument means the test's own key; an empty array is still a value, so it
    // passes through `value_or` and gives a service without a key.
    std::unique_ptr<WindowsUpdateService> makeService(std::optional<QByteArray> publicKey = std::nullopt)
    {
        WindowsUpdateService::Options o;
        o.database = db.get();
        o.documentPath = QStringLiteral("app_version/linux");
        o.installedVersion = QStringLiteral("1.0.18");
        o.updateFolder = scratch + QStringLiteral("/cache/quorvel/updates");
        // No test puts a file at this path, so a fallback to it would get a 404 and still show in
        // `totalGets`.
        o.defaultDownloadUrl = server->url(QStringLiteral("/default.deb"));
        o.installerExtension = QStringLiteral(".deb");
        o.publicKey = publicKey.value_or(key.publicKey());
        // These are the leading arguments; the log line expected in the first test shows the
        // package path following them.
        o.launcher = std::make_shared<ProcessInstallerLauncher>(
            launcherProgram, QStringList{QStringLiteral("apt-get"), QStringLiteral("install"), QStringLiteral("--yes")});
        QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
        // The self-signed certificate is its own authority. This list replaces the default one, so
        // the service accepts the local server without switching verification off.
        ssl.setCaCertificates({cert});
        o.sslConfiguration = ssl;
        return std::make_unique<WindowsUpdateService>(o);
    }
    // One entry per launch. No log file yet means no launches, and skipping empty parts drops the
    // piece after the last newline.
    QStringList launches() const
    {
        QFile f(launchLog);
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    // Mirrors the service's file naming: 1.0.19 becomes quorvel_1_0_19.deb. `replace` edits in
    // place, hence the copy of the const argument.
    QString packagePath(const QString &version = QStringLiteral("1.0.19")) const
    {
        QString name = version;
        return scratch + QStringLiteral("/cache/quorvel/updates/quorvel_") + name.replace(QLatin1Char('.'), QLatin1Char('_'))
            + QStringLiteral(".deb");
    }

    static QString *s_dir;
    QSslCertificate cert;
    std::unique_ptr<HttpsFileServer> server;
    QString project;
    std::unique_ptr<FirestoreRest> fs;
    std::unique_ptr<firestore::FirestoreDocumentDatabase> db;
    // Google Test builds a new fixture object for each test, so each test has its own key pair.
    SigningKey key;
    QString scratch;
    QString launchLog;
    QString launcherProgram;
    const QByteArray package = QByteArray("!<arch>\ndebian-binary   ").repeated(2000);
};
QString *WindowsUpdateTest::s_dir = nullptr;

}  // namespace

TEST_F(WindowsUpdateTest, SignedPackageIsLaunchedOnceAndReusedOnTheNextStart)
{
    publish(QStringLiteral("1.0.19"), server->url(QStringLiteral("/quorvel.deb")));
    serve(QStringLiteral("1.0.19"), package, package);

    auto first = makeService();
    EXPECT_TRUE(runTask(first->performUpdate()).launched);
    // One update per start.
    EXPECT_FALSE(runTask(first->performUpdate()).launched);
    // The launcher is a separate process, so its log line can appear some time after
    // `performUpdate` has returned.
    ASSERT_TRUE(waitUntil([&] { return launches().size() == 1; }, 20000));
    const QString sha = QString::fromLatin1(QCryptographicHash::hash(package, QCryptographicHash::Sha256).toHex());
    // The launcher worked out the last field itself from the file it was handed, so a match shows
    // that the served bytes reached it unchanged.
    EXPECT_EQ(launches().value(0).toStdString(),
              (QStringLiteral("apt-get|install|--yes|") + packagePath() + QStringLiteral("|") + sha).toStdString());
    EXPECT_EQ(server->gets(QStringLiteral("/quorvel.deb")), 1);
    // Masking with the group and other read bits must leave nothing: no other account may read the
    // package.
    EXPECT_EQ(QFile(packagePath()).permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup), 0);
    EXPECT_EQ(QFile(scratch + QStringLiteral("/cache/quorvel/updates")).permissions()
                  & (QFileDevice::ReadOther | QFileDevice::ExeOther | QFileDevice::ReadGroup),
              0);

    // The next start finds the package already there: no second download,
    // but it is checked again before it is launched.
    auto second = makeService();
    EXPECT_TRUE(runTask(second->performUpdate()).launched);
    ASSERT_TRUE(waitUntil([&] { return launches().size() == 2; }, 20000));
    EXPECT_EQ(server->gets(QStringLiteral("/quorvel.deb")), 1);
}

TEST_F(WindowsUpdateTest, TamperedOrMisversionedPackageIsDeletedAndNeverLaunched)
{
    struct Case {
        const char *name;
        QString published;
        QString signedVersion;
        bool flipByte;
    };
    // In the first case the signature is right for the original bytes but not for those served. In
    // the second the bytes are intact, but the signature is for 1.0.19 while 1.0.20 is published.
    const Case cases[] = {
        {"one byte flipped", QStringLiteral("1.0.19"), QStringLiteral("1.0.19"), true},
        {"signed for another version", QStringLiteral("1.0.20"), QStringLiteral("1.0.19"), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray served = package;
        // Changes the lowest bit of one byte in a copy. The length stays the same, so a size check
        // alone would not notice.
        if (c.flipByte)
            served[100] = static_cast<char>(served[100] ^ 0x01);
        publish(c.published, server->url(QStringLiteral("/quorvel.deb")));
        server->put(QStringLiteral("/quorvel.deb"), served);
        server->put(QStringLiteral("/quorvel.deb.sig"), key.signPackage(c.signedVersion, package));

        auto service = makeService();
        EXPECT_FALSE(runTask(service->performUpdate()).launched);
        // The file is named after the published version, so the second case looks for
        // quorvel_1_0_20.deb.
        EXPECT_FALSE(QFile::exists(packagePath(c.published)));
        EXPECT_FALSE(QFile::exists(packagePath(c.published) + QStringLiteral(".sig")));
    }
    // A wrongly started launcher would write its line late, so the loop runs a while before the
    // log is judged empty.
    spin(300);
    EXPECT_TRUE(launches().isEmpty());

    // Once the right package is served, the next start downloads it again.
    const int before = server->gets(QStringLiteral("/quorvel.deb"));
    publish(QStringLiteral("1.0.19"), server->url(QStringLiteral("/quorvel.deb")));
    serve(QStringLiteral("1.0.19"), package, package);
    auto next = makeService();
    EXPECT_TRUE(runTask(next->performUpdate()).launched);
    EXPECT_EQ(server->gets(QStringLiteral("/quorvel.deb")), before + 1);
}

TEST_F(WindowsUpdateTest, NoDownloadUnlessAHigherWellFormedVersionIsPublished)
{
    serve(QStringLiteral("1.0.19"), package, package);
    // 1.0.18 equals the installed version, and 1.0.9 is lower by number although it sorts higher
    // as text. The rest are malformed; the two with ".." and a slash would otherwise put path
    // parts into the file name.
    for (const QString &version : {QStringLiteral("1.0.18"), QStringLiteral("1.0.9"), QStringLiteral("1.0"),
                                   QStringLiteral("1.0.x"), QStringLiteral("../1.0.19"), QStringLiteral("1.0.19/..")}) {
        SCOPED_TRACE(version.toStdString());
        publish(version, server->url(QStringLiteral("/quorvel.deb")));
        auto service = makeService();
        EXPECT_FALSE(runTask(service->performUpdate()).launched);
    }
    // No document at all: the published version reads as 1.0.0.
    fs->wipe();
    auto service = makeService();
    EXPECT_FALSE(runTask(service->isUpdateAvailable()));
    EXPECT_FALSE(runTask(service->performUpdate()).launched);
    // Covers the signature and the default address as well as the package.
    EXPECT_EQ(server->totalGets(), 0);
}

// A build without an update key could check nothing it fetched: it fetches
// nothing, at any start.
TEST_F(WindowsUpdateTest, NoUpdateKeyNoDownload)
{
    publish(QStringLiteral("1.0.19"), server->url(QStringLiteral("/quorvel.deb")));
    serve(QStringLiteral("1.0.19"), package, package);
    for (int start = 0; start < 2; ++start) {
        // The explicit empty array matters: calling without an argument would use the test's real
        // key.
        auto service = makeService(QByteArray());
        EXPECT_FALSE(runTask(service->performUpdate()).launched);
        // Called directly to show that the download step itself refuses, not just `performUpdate`.
        const DownloadResult direct = runTask(service->downloadUpdateInstaller());
        EXPECT_FALSE(direct.success);
        EXPECT_FALSE(direct.error.isEmpty());
    }
    EXPECT_EQ(server->totalGets(), 0);
    EXPECT_FALSE(QFile::exists(packagePath()));
    spin(300);
    EXPECT_TRUE(launches().isEmpty());
}

TEST_F(WindowsUpdateTest, DownloadFailuresGiveTheirTextsAndLeaveNoFile)
{
    struct Case {
        const char *name;
        QString url;
        QString error;
    };
    // The plain http case points at the running server, so the refusal comes from the address
    // scheme. Only the start of each text is compared, because what follows "Network error: " is
    // left open.
    const Case cases[] = {
        {"missing on the server", server->url(QStringLiteral("/missing.deb")), QStringLiteral("HTTP error 404: Not Found")},
        {"plain http", QStringLiteral("http://127.0.0.1:%1/quorvel.deb").arg(server->serverPort()),
         QStringLiteral("Download error: only https addresses are downloaded: http://127.0.0.1:%1/quorvel.deb")
             .arg(server->serverPort())},
        {"nobody listening", QStringLiteral("https://127.0.0.1:%1/quorvel.deb").arg(freeLoopbackPort()),
         QStringLiteral("Network error: ")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        publish(QStringLiteral("1.0.19"), c.url);
        auto service = makeService();
        const DownloadResult result = runTask(service->downloadUpdateInstaller());
        EXPECT_FALSE(result.success);
        EXPECT_TRUE(result.error.startsWith(c.error)) << result.error.toStdString();
        EXPECT_FALSE(QFile::exists(packagePath()));
    }
    // Exactly one request: a 404 is not tried again.
    EXPECT_EQ(server->gets(QStringLiteral("/missing.deb")), 1);
}

TEST_F(WindowsUpdateTest, VersionDocumentIsReadAgainOnlyAfterFiveMinutes)
{
    // Time stands still except for `advanceMillis`, so the five-minute limit is tested without
    // waiting.
    ScopedTestClock clock(Timestamp::fromMicros(1'700'000'000'000'000));
    publish(QStringLiteral("1.0.19"), server->url(QStringLiteral("/quorvel.deb")));
    auto service = makeService();
    EXPECT_TRUE(runTask(service->isUpdateAvailable()));

    // The published version drops to the installed one, so the answer turns false only when the
    // document is really read again.
    publish(QStringLiteral("1.0.18"), server->url(QStringLiteral("/quorvel.deb")));
    // 299 s is just inside the 300 s limit; the further 2 s below make 301 s, just past it.
    clock.clock().advanceMillis(299'000);
    EXPECT_TRUE(runTask(service->isUpdateAvailable())) << "read again within five minutes";
    clock.clock().advanceMillis(2'000);
    EXPECT_FALSE(runTask(service->isUpdateAvailable())) << "not read again after five minutes";
}

// Uses no fixture, so it needs neither the emulator nor openssl.
TEST(UpdateVersions, ComparisonAndFileNames)
{
    struct Case {
        const char *installed;
        const char *published;
        bool lower;
    };
    // Parts compare as numbers, so 1.9.9 is lower than 10.0.0 and 1.0.18 is not lower than 1.0.9.
    // A published "2.0" gives false despite its higher first part, since it lacks the third.
    const Case cases[] = {
        {"1.0.18", "1.0.19", true}, {"1.0.18", "1.0.18", false}, {"1.0.18", "1.0.9", false},
        {"1.0.18", "1.1.0", true},  {"1.0.18", "2.0", false},    {"1.9.9", "10.0.0", true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(WindowsUpdateService::isVersionLower(QString::fromLatin1(c.installed), QString::fromLatin1(c.published)), c.lower)
            << c.installed << " vs " << c.published;
    // Exactly three numeric parts are wanted: a trailing space or a fourth part is refused too.
    for (const char *bad : {"", "1.0", "1.0.x", "../1.0.19", "1.0.19 ", "1.0.19.1", "a.b.c"})
        EXPECT_FALSE(WindowsUpdateService::isPublishableVersion(QString::fromLatin1(bad))) << bad;
    EXPECT_TRUE(WindowsUpdateService::isPublishableVersion(QStringLiteral("1.0.19")));
    // No database or launcher is set; building the file name needs only the extension.
    WindowsUpdateService::Options options;
    options.installerExtension = QStringLiteral(".deb");
    WindowsUpdateService service(options);
    EXPECT_EQ(service.installerFilename(QStringLiteral("1.0.19")), QStringLiteral("quorvel_1_0_19.deb"));
}
