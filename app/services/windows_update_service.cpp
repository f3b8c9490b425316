/*
 * Finds, fetches, checks and starts a newer installer. performUpdate drives the chain: the
 * published version and address are read from the document database, the version is compared with
 * the installed one, the package and its signature are downloaded, and executeInstaller verifies
 * the file before launching it. The steps share the cached version and address and ask for them
 * again through remoteVersion and downloadUrl, which read the database only when the cache is
 * incomplete or five minutes old. Failures are noted in the log and end the chain without a
 * launch.
 */
#include "app/services/windows_update_service.h"

#include "app/api/reply_wait.h"
#include "app/build_config.h"
#include "app/services/update_signature.h"
#include "app/utils/clock.h"
#include "app/utils/log.h"
#include "app/utils/version_compare.h"
#include "engine/document_database.h"

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroSignal>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStandardPaths>
#include <QFuture>
#include <QFutureInterface>
#include <QTimer>
#include <QUrl>

#include <chrono>

namespace quorvel {

namespace {

const QString kTag = QStringLiteral("WindowsUpdateService: ");
// The LL makes the whole product 64-bit; 2147483648 is one more than a 32-bit int can hold.
constexpr qint64 kMaxPackageBytes = 2LL * 1024 * 1024 * 1024;
// Bounds both the download of a signature file and what readSignature reads of it.
constexpr qint64 kMaxSignatureBytes = 4096;

void note(const QString &message)
{
    log::plain(kTag + message);
}

// A signature file holds the 64 raw bytes, or their base64 text.
QByteArray readSignature(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.read(kMaxSignatureBytes);
    // The raw form is tested first. The base64 text of 64 bytes is 88 characters long, so the two
    // forms cannot be confused.
    if (bytes.size() == 64)
        return bytes;
    // trimmed() drops a line break at the end of the text, and the strict option refuses stray
    // characters instead of skipping them. The empty array returned on failure is later refused by
    // the length test in UpdateSignature::verify.
    const auto decoded = QByteArray::fromBase64Encoding(bytes.trimmed(), QByteArray::AbortOnBase64DecodingErrors);
    return decoded ? *decoded : QByteArray();
}

}  // namespace

WindowsUpdateService::WindowsUpdateService(Options options)
    : m_options(std::move(options))
    , m_network(std::make_unique<QNetworkAccessManager>())
{
    // executeInstaller calls the launcher without a null test, so a default is put in here.
    if (!m_options.launcher)
        m_options.launcher = std::make_shared<ProcessInstallerLauncher>();
    // A redirect may never leave https.
    m_network->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
}

WindowsUpdateService::~WindowsUpdateService() = default;

WindowsUpdateService::Options WindowsUpdateService::defaultOptions(IDocumentDatabase *database,
                                                                  const QString &productVersion)
{
    Options o;
    o.database = database;
    o.documentPath = QString::fromUtf8(build_config::kUpdateDocument);
    // Drops a build suffix before versions are compared: "1.4.0+12" becomes "1.4.0".
    o.installedVersion = productVersion.section(QLatin1Char('+'), 0, 0);
    o.updateFolder = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation)
        + QStringLiteral("/quorvel/updates");
    o.defaultDownloadUrl = QString::fromUtf8(build_config::kUpdateDefaultUrl);
    o.installerExtension = QString::fromUtf8(build_config::kUpdateInstallerExtension);
    // A missing or malformed key becomes an empty array, which downloadUpdateInstaller and
    // performUpdate take as a build that does not update.
    o.publicKey = UpdateSignature::publicKeyFromHex(QString::fromUtf8(build_config::kUpdatePublicKey)).value_or(QByteArray());
    return o;
}

WindowsUpdateService &WindowsUpdateService::instance(IDocumentDatabase *database, const QString &productVersion)
{
    // The arguments count only on the first call; later calls get the same service whatever they
    // pass. The database pointer is kept, so it must stay valid as long as the service uses it.
    static WindowsUpdateService service(defaultOptions(database, productVersion));
    return service;
}

bool WindowsUpdateService::isPublishableVersion(const QString &version)
{
    // 1.4.0 matches, while 1.4 and 1.4.0-beta do not. The form also keeps path separators out of
    // the file name that installerFilename builds from the version.
    static const QRegularExpression form(QStringLiteral("^[0-9]+\\.[0-9]+\\.[0-9]+$"));
    return form.match(version).hasMatch();
}

QString WindowsUpdateService::installerFilename(const QString &version) const
{
    QString name = version;
    // 1.4.0 gives "quorvel_1_4_0" plus the extension. With the version in the name, a package kept
    // from an earlier version is not mistaken for the new one.
    name.replace(QLatin1Char('.'), QLatin1Char('_'));
    return QStringLiteral("quorvel_") + name + m_options.installerExtension;
}

bool WindowsUpdateService::isVersionLower(const QString &installed, const QString &published)
{
    const auto order = compareVersions(installed, published);
    // Versions that cannot be compared count as not lower, so a malformed one does not lead to an
    // update.
    if (!order) {
        note(QStringLiteral("Error comparing versions: a version needs three parts (\"%1\", \"%2\")")
                 .arg(installed, published));
        return false;
    }
    return *order < 0;
}

QCoro::Task<void> WindowsUpdateService::fetchWindowsConfig()
{
    const QDateTime now = Clock::current().nowDateTime();
    // After a read four minutes ago (240,000 ms) the cached values are used; after six (360,000
    // ms) the document is read again. Both values must be known, so while the document lacks one
    // of them each call reads it again.
    if (m_publishedVersion && m_downloadUrl && m_lastRead && m_lastRead->msecsTo(now) < 300'000)
        co_return;
    try {
        if (!m_options.database || !m_options.database->isAvailable())
            throw std::runtime_error("the document database is not available");
        // The timer's callback is tied to this object. When the try block is left the object is
        // destroyed, and a timer still pending can no longer run a lambda that refers to these
        // locals.
        QObject context;
        // Finished by the answer, the failure or the time limit, whichever
        // comes first (a future: QTimer's signals carry a private tag that
        // Qt hands over as a null reference).
        QFutureInterface<void> done;
        done.reportStarted();
        auto finish = [&done] {
            // The answer and the timer can both get here; the future is reported finished just
            // once.
            if (!done.isFinished())
                done.reportFinished();
        };
        bool timedOut = false;
        // The outer optional says whether an answer came, the inner one whether the document
        // exists.
        std::optional<std::optional<StoredDocument>> found;
        QString error;
        m_options.database->getDocument(
            m_options.documentPath, &context,
            [&found, finish](const std::optional<StoredDocument> &doc) {
                found = doc;
                finish();
            },
            [&error, finish](const QString &e) {
                // An empty message gets a text because the code after the wait recognises a
                // failure by error not being empty.
                error = e.isEmpty() ? QStringLiteral("unknown error") : e;
                finish();
            });
        QTimer::singleShot(m_options.readTimeoutMs, &context, [&timedOut, finish] {
            timedOut = true;
            finish();
        });
        QFuture<void> answered = done.future();
        co_await answered;
        // The timer may fire after an answer came but before this coroutine resumes; an answer or
        // an error then wins over the time limit.
        if (timedOut && !found && error.isEmpty())
            throw std::runtime_error("Firestore fetch timeout");
        if (!error.isEmpty())
            throw std::runtime_error(error.toStdString());
        if (!found || !*found)
            co_return;  // no document: nothing changes, not even the time
        const DocumentData &data = (*found)->data;
        // A missing key and a value that is not a string both give an empty text. The type is
        // tested first because get<std::string> throws on any other type.
        auto text = [&data](const char *key) -> QString {
            if (!data.is_object() || !data.contains(key) || !data[key].is_string())
                return {};
            return QString::fromStdString(data[key].get<std::string>());
        };
        const QString version = text("version");
        const QString url = text("download_url");
        // A malformed version or an empty address leaves the value read earlier in place, while
        // the read time below still moves on.
        if (isPublishableVersion(version))
            m_publishedVersion = version;
        if (!url.isEmpty())
            m_downloadUrl = url;
        m_lastRead = Clock::current().nowDateTime();
    } catch (const std::exception &e) {
        // The values from an earlier read stay in use after a failure, and m_lastRead does not
        // move, so the failed read does not make them count as fresh.
        note(QStringLiteral("Error fetching Windows config from Firestore: ") + QString::fromUtf8(e.what()));
    }
}

QCoro::Task<QString> WindowsUpdateService::remoteVersion()
{
    co_await fetchWindowsConfig();
    // Used when no valid version has been read yet. An installed 1.0.0 or later is not lower than
    // this, so no update is found.
    co_return m_publishedVersion.value_or(QStringLiteral("1.0.0"));
}

QCoro::Task<QString> WindowsUpdateService::downloadUrl()
{
    co_await fetchWindowsConfig();
    co_return m_downloadUrl.value_or(m_options.defaultDownloadUrl);
}

QCoro::Task<bool> WindowsUpdateService::isUpdateAvailable()
{
    try {
        const QString published = co_await remoteVersion();
        co_return isVersionLower(m_options.installedVersion, published);
    } catch (const std::exception &e) {
        note(QStringLiteral("Error checking update: ") + QString::fromUtf8(e.what()));
        co_return false;
    }
}

bool WindowsUpdateService::ensurePrivateFolder(QString *error) const
{
    const QFileInfo info(m_options.updateFolder);
    // Tested before the folder is created or its permissions are set, because both steps would
    // follow the link and change the folder it points to.
    if (info.isSymLink()) {
        *error = QStringLiteral("the update folder is a symbolic link: ") + m_options.updateFolder;
        return false;
    }
    if (!QDir().mkpath(m_options.updateFolder)) {
        *error = QStringLiteral("cannot create ") + m_options.updateFolder;
        return false;
    }
    // Done on each call, so a folder that already existed with wider permissions is narrowed to
    // its owner too.
    if (!QFile::setPermissions(m_options.updateFolder,
                               QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner)) {
        *error = QStringLiteral("cannot make the update folder private: ") + m_options.updateFolder;
        return false;
    }
    return true;
}

// Returns an empty string on success and the text of the error otherwise. url and path are
// references and must live until the task ends; awaiting the call in the same expression ensures
// that even for temporaries, such as the signature's address.
QCoro::Task<QString> WindowsUpdateService::download(const QString &url, const QString &path, qint64 maxBytes)
{
    const QUrl address(url);
    if (!address.isValid() || address.scheme() != QStringLiteral("https") || address.host().isEmpty())
        co_return QStringLiteral("Download error: only https addresses are downloaded: ") + url;
    // QSaveFile writes to a temporary file and puts it at path only on commit. A download that
    // breaks off therefore leaves no partial file there, and downloadUpdateInstaller relies on
    // this when it reuses a file that exists.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        co_return QStringLiteral("Download error: ") + file.errorString();
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);

    QNetworkRequest request(address);
    if (m_options.sslConfiguration)
        request.setSslConfiguration(*m_options.sslConfiguration);
    QNetworkReply *raw = m_network->get(request);
    // deleteLater leaves the deletion to the event loop, since this coroutine may be resumed from
    // inside one of the reply's own signals.
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply *)> reply(raw, [](QNetworkReply *r) { r->deleteLater(); });
    QString writeError;
    qint64 written = 0;
    // Writes the package piece by piece as it arrives, so that it is not held in memory whole.
    QObject::connect(raw, &QNetworkReply::readyRead, raw, [&] {
        if (!writeError.isEmpty())
            return;
        const int status = raw->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (status != 200)
            return;  // an error page is never written
        const QByteArray chunk = raw->readAll();
        written += chunk.size();
        // The sum includes the new chunk and is tested before writing. With a limit of 4096, a
        // chunk that brings the total to 4096 is written and one that brings it to 4097 stops the
        // download.
        if (written > maxBytes)
            writeError = QStringLiteral("the download is larger than %1 bytes").arg(maxBytes);
        else if (file.write(chunk) != chunk.size())
            writeError = file.errorString();
        if (!writeError.isEmpty())
            raw->abort();
    });
    const bool finished = co_await waitForReply(raw, std::chrono::milliseconds(m_options.downloadTimeoutMs));
    if (!finished) {
        raw->abort();
        file.cancelWriting();
        co_return QStringLiteral("Download timeout: Download timeout after 10 minutes");
    }
    // Tested before the reply's own error: abort() in the handler sets an error on the reply too,
    // which would hide the real cause.
    if (!writeError.isEmpty()) {
        file.cancelWriting();
        co_return QStringLiteral("Download error: ") + writeError;
    }
    const QVariant statusValue = raw->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // Without a status no HTTP answer arrived at all, for example because the host could not be
    // reached.
    if (!statusValue.isValid()) {
        file.cancelWriting();
        co_return QStringLiteral("Network error: ") + raw->errorString();
    }
    const int status = statusValue.toInt();
    if (status != 200) {
        file.cancelWriting();
        co_return QStringLiteral("HTTP error %1: %2")
            .arg(status)
            .arg(raw->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString());
    }
    // A connection can break after status 200 was received; without this test the shortened file
    // would be committed.
    if (raw->error() != QNetworkReply::NoError) {
        file.cancelWriting();
        co_return QStringLiteral("Network error: ") + raw->errorString();
    }
    const QByteArray rest = raw->readAll();
    if (!rest.isEmpty() && file.write(rest) != rest.size()) {
        file.cancelWriting();
        co_return QStringLiteral("Download error: ") + file.errorString();
    }
    if (!file.commit())
        co_return QStringLiteral("Download error: ") + file.errorString();
    co_return QString();
}

QCoro::Task<DownloadResult> WindowsUpdateService::downloadUpdateInstaller()
{
    DownloadResult result;
    QString path;
    QString url;
    if (m_options.publicKey.isEmpty()) {
        // Nothing could be checked: nothing is fetched.
        note(QStringLiteral("Error downloading installer: this build has no update key"));
        result.error = QStringLiteral("This build has no update key: updates are not downloaded");
        co_return result;
    }
    try {
        const QString version = co_await remoteVersion();
        if (!isPublishableVersion(version))
            throw std::runtime_error("the published version is not of the form 1.2.3");
        QString folderError;
        if (!ensurePrivateFolder(&folderError))
            throw std::runtime_error(folderError.toStdString());
        path = QDir(m_options.updateFolder).filePath(installerFilename(version));
        url = co_await downloadUrl();
    } catch (const std::exception &e) {
        note(QStringLiteral("Error downloading installer: ") + QString::fromUtf8(e.what()));
        result.error = QStringLiteral("Unexpected error: ") + QString::fromUtf8(e.what());
        co_return result;
    }

    // A package from an earlier run is reused without a new download. It is not checked here:
    // executeInstaller verifies it and deletes it on failure, so the next attempt fetches it
    // again.
    if (QFileInfo::exists(path)) {
        note(QStringLiteral("Installer already exists: ") + path);
    } else {
        const QString error = co_await download(url, path, kMaxPackageBytes);
        if (!error.isEmpty()) {
            note(QStringLiteral("Error downloading installer: ") + error);
            result.error = error;
            co_return result;
        }
        note(QStringLiteral("Installer downloaded successfully: ") + QFileInfo(path).fileName());
        QFile::remove(signaturePath(path));  // a signature kept from before belongs to another file
    }
    // If an earlier run got the package but not its signature, only the signature is fetched now.
    // Its address is the package's with ".sig" added.
    if (!QFileInfo::exists(signaturePath(path))) {
        const QString error = co_await download(url + QStringLiteral(".sig"), signaturePath(path), kMaxSignatureBytes);
        if (!error.isEmpty()) {
            note(QStringLiteral("Error downloading the installer's signature: ") + error);
            result.error = error;
            co_return result;
        }
    }
    result.success = true;
    result.filePath = path;
    co_return result;
}

QCoro::Task<bool> WindowsUpdateService::executeInstaller(const QString &givenPath)
{
    try {
        if (!QFileInfo::exists(givenPath)) {
            note(QStringLiteral("Installer file not found: ") + givenPath);
            co_return false;
        }
        const QString path = QFileInfo(givenPath.trimmed()).absoluteFilePath();
        if (!QFileInfo(path).isFile()) {
            note(QStringLiteral("Installer file does not exist at: ") + path);
            co_return false;
        }
        // The file is checked against the version published now, not the one in its name. If a
        // newer version has been published since the download, the manifest differs and the file
        // is refused.
        const QString version = co_await remoteVersion();
        QString why;
        // verifyFile does not run for a malformed version. why then stays empty, and the note
        // below says that there is no published version.
        const bool trusted = isPublishableVersion(version)
            && UpdateSignature::verifyFile(path, version, readSignature(signaturePath(path)), m_options.publicKey, &why);
        if (!trusted) {
            note(QStringLiteral("Installer verification failed, deleting it: ")
                 + (why.isEmpty() ? QStringLiteral("no published version") : why));
            // Both files have to go: downloadUpdateInstaller skips whatever exists, so a refused
            // package or signature left here would be picked up again.
            QFile::remove(path);
            QFile::remove(signaturePath(path));
            co_return false;
        }
        // A failed launch keeps the verified files, so a later attempt can use them without
        // downloading.
        if (!m_options.launcher->launch(path)) {
            note(QStringLiteral("All installer launch methods failed: the installer could not be started"));
            co_return false;
        }
        note(QStringLiteral("Installer started: ") + QFileInfo(path).fileName());
        co_return true;
    } catch (const std::exception &e) {
        note(QStringLiteral("Error executing installer: ") + QString::fromUtf8(e.what()));
        co_return false;
    }
}

QCoro::Task<UpdateResult> WindowsUpdateService::performUpdate()
{
    UpdateResult result;
    if (m_ran)
        co_return result;  // one update per start
    // Set before the first await, so a second call made while this one is suspended returns at
    // once. It is not cleared after a failure, so this object does not try again.
    m_ran = true;
    if (m_options.publicKey.isEmpty())
        co_return result;  // a build without an update key never updates itself
    try {
        if (!co_await isUpdateAvailable())
            co_return result;
        const DownloadResult download = co_await downloadUpdateInstaller();
        if (!download.success)
            co_return result;
        // True only when the file was verified and the launcher reported that it started.
        result.launched = co_await executeInstaller(download.filePath);
    } catch (const std::exception &e) {
        note(QStringLiteral("Error in performUpdate: ") + QString::fromUtf8(e.what()));
    }
    co_return result;
}

}  // namespace quorvel
