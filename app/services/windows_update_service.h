#pragma once

#include "app/services/installer_launcher.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QSslConfiguration>
#include <QString>
#include <memory>
#include <optional>

class QNetworkAccessManager;

namespace quorvel {

class IDocumentDatabase;

// What a download gives: the package's path, or why there is none.
struct DownloadResult {
    bool success = false;
    QString filePath;
    QString error;
};

// What an update run did (nothing callers act on; tests read it).
struct UpdateResult {
    bool launched = false;
};

// Keeps the installation current: shortly after start it reads the published
// version from the document database, compares it with the installed one,
// downloads a newer package into a private per-user folder (or reuses one
// downloaded earlier), checks its Ed25519 signature against the pinned key and
// starts its installation as a detached process. Failures are only logged:
// the update simply does not happen. Every operation runs on the UI thread.
class WindowsUpdateService {
public:
    struct Options {
        IDocumentDatabase *database = nullptr;
        QString documentPath;        // "app_version/linux"
        QString installedVersion;    // "1.0.18" (the part before "+")
        QString updateFolder;        // created with mode 0700
        QString defaultDownloadUrl;  // used when the document names none
        QString installerExtension;  // ".deb"
        QByteArray publicKey;        // 32 raw bytes; empty trusts nothing
        std::shared_ptr<InstallerLauncher> launcher;
        // Trust settings for the download (tests add their own authority).
        std::optional<QSslConfiguration> sslConfiguration;
        int readTimeoutMs = 10'000;
        int downloadTimeoutMs = 600'000;
    };

    explicit WindowsUpdateService(Options options);
    ~WindowsUpdateService();

    // The process-wide service, made on first use from the build settings.
    static WindowsUpdateService &instance(IDocumentDatabase *database, const QString &productVersion);
    // The build settings' options (the private folder under the user's cache).
    static Options defaultOptions(IDocumentDatabase *database, const QString &productVersion);

    // The whole update, once per process: check, download, verify, launch.
    QCoro::Task<UpdateResult> performUpdate();
    QCoro::Task<bool> isUpdateAvailable();
    QCoro::Task<DownloadResult> downloadUpdateInstaller();
    // Verifies the package against the published version and starts it; true
    // when the installer process was started. A package that fails the check
    // is deleted (with its signature) so that the next check downloads it again.
    QCoro::Task<bool> executeInstaller(const QString &path);

    // "quorvel_1_0_19.deb" for 1.0.19.
    QString installerFilename(const QString &version) const;
    // Dotted versions compared by their first three parts as numbers; false
    // (logged) when either has fewer than three parts.
    static bool isVersionLower(const QString &installed, const QString &published);
    // Three groups of decimal digits separated by dots.
    static bool isPublishableVersion(const QString &version);

    const Options &options() const { return m_options; }

private:
    QCoro::Task<void> fetchWindowsConfig();
    QCoro::Task<QString> remoteVersion();
    QCoro::Task<QString> downloadUrl();
    // GET `url` into `path` atomically; an empty text on success, else the error.
    QCoro::Task<QString> download(const QString &url, const QString &path, qint64 maxBytes);
    bool ensurePrivateFolder(QString *error) const;
    QString signaturePath(const QString &packagePath) const { return packagePath + QStringLiteral(".sig"); }

    Options m_options;
    std::unique_ptr<QNetworkAccessManager> m_network;
    std::optional<QString> m_publishedVersion;
    std::optional<QString> m_downloadUrl;
    std::optional<QDateTime> m_lastRead;
    bool m_ran = false;
};

}  // namespace quorvel
