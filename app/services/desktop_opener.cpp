/*
 * Checks links against the kinds the caller allows and hands them to xdg-open, and opens saved
 * files or their folder through Qt and the session bus. canOpen() and open() both go through
 * isAllowed(), so a refused link never reaches a process. openOrReveal() tries the file first,
 * then its folder, on whichever opener instance() returns.
 */
#include "app/services/desktop_opener.h"

#include "app/utils/app_exception.h"
#include "app/utils/log.h"
#include "app/utils/session_bus.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QFileInfo>
#include <QProcess>

namespace quorvel {

namespace {
// Not owned: whoever sets it must keep the opener alive until it is replaced or cleared.
DesktopOpener *g_override = nullptr;

bool isWeb(const QString &scheme)
{
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}
}  // namespace

bool DesktopOpener::isAllowed(const QUrl &url, Targets allowed)
{
    if (!url.isValid())
        return false;
    const QString scheme = url.scheme().toLower();
    // A web link needs a host too, so one with an empty host is refused even when Web is allowed.
    if (isWeb(scheme))
        return allowed.testFlag(Target::Web) && !url.host().isEmpty();
    if (scheme == QLatin1String("tel"))
        return allowed.testFlag(Target::Phone);
    if (scheme == QLatin1String("mailto"))
        return allowed.testFlag(Target::Mail);
    return false;
}

bool DesktopOpener::canOpen(const QUrl &url, Targets allowed)
{
    if (!isAllowed(url, allowed))
        return false;
    const QString scheme = url.scheme().toLower();
    if (isWeb(scheme))
        return true;
    QProcess query;
    query.start(QStringLiteral("xdg-mime"), {QStringLiteral("query"), QStringLiteral("default"),
                                             QStringLiteral("x-scheme-handler/") + scheme});
    // Blocks for up to 5 seconds; a timeout, crash or non-zero exit counts as no handler.
    if (!query.waitForFinished(5000) || query.exitStatus() != QProcess::NormalExit || query.exitCode() != 0)
        return false;
    // The query can succeed without naming a handler, so blank output also means none.
    return !QString::fromUtf8(query.readAllStandardOutput()).trimmed().isEmpty();
}

void DesktopOpener::open(const QUrl &url, Targets allowed)
{
    if (!isAllowed(url, allowed))
        throw AppException(QStringLiteral("This link cannot be opened: ") + url.scheme());
    // The address goes as one argument without a shell; success means only that xdg-open was
    // started.
    if (!QProcess::startDetached(QStringLiteral("xdg-open"), {url.toString(QUrl::FullyEncoded)}))
        throw AppException(QStringLiteral("Could not start the desktop's link opener"));
}

bool DesktopOpener::openFile(const QString &path)
{
    // Missing paths and folders are refused here, so openOrReveal() moves on to the folder.
    if (!QFileInfo(path).isFile())
        return false;
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()));
}

bool DesktopOpener::showInFolder(const QString &path)
{
    const QFileInfo info(path);
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.FileManager1"),
                                                       QStringLiteral("/org/freedesktop/FileManager1"),
                                                       QStringLiteral("org.freedesktop.FileManager1"),
                                                       QStringLiteral("ShowItems"));
    call << QStringList{QUrl::fromLocalFile(info.absoluteFilePath()).toString()} << QString();
    const QDBusMessage reply = sessionBusIfAdvertised().call(call, QDBus::Block, 3000);
    // An error or no reply within 3 seconds falls through to opening the folder without selecting
    // the file.
    if (reply.type() == QDBusMessage::ReplyMessage)
        return true;
    return QDesktopServices::openUrl(QUrl::fromLocalFile(info.absolutePath()));
}

void DesktopOpener::openOrReveal(const QString &path)
{
    DesktopOpener &opener = instance();
    if (opener.openFile(path))
        return;
    log::warning(QStringLiteral("No application opened ") + path + QStringLiteral("; showing its folder"));
    if (!opener.showInFolder(path))
        log::error(QStringLiteral("Could not show the folder of ") + path);
}

DesktopOpener &DesktopOpener::instance()
{
    static DesktopOpener desktop;
    return g_override ? *g_override : desktop;
}

void DesktopOpener::setInstance(DesktopOpener *opener)
{
    g_override = opener;
}

}  // namespace quorvel
