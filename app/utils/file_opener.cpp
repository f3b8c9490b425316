/*
 * Opens a saved file through the desktop and, when that fails, shows where it lies. Calls go to
 * the installed override or else to one shared desktop opener. Failures are returned as false, and
 * openOrReveal() turns them into log entries rather than passing them to its caller.
 */
#include "app/utils/file_opener.h"

#include "app/utils/log.h"
#include "app/utils/session_bus.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

namespace quorvel {

namespace {
FileOpener *g_override = nullptr;
}

FileOpener &FileOpener::instance()
{
    static DesktopFileOpener desktop;
    return g_override ? *g_override : desktop;
}

void FileOpener::setInstance(FileOpener *opener)
{
    g_override = opener;
}

void FileOpener::openOrReveal(const QString &path)
{
    FileOpener &opener = instance();
    if (opener.openFile(path))
        return;
    log::warning(QStringLiteral("No application opened ") + path + QStringLiteral("; showing its folder"));
    if (!opener.showInFolder(path))
        log::error(QStringLiteral("Could not show the folder of ") + path);
}

bool DesktopFileOpener::openFile(const QString &path)
{
    // Refuses folders and missing paths, so that openOrReveal() moves on to the folder.
    if (!QFileInfo(path).isFile())
        return false;
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()));
}

bool DesktopFileOpener::showInFolder(const QString &path)
{
    const QFileInfo info(path);
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.FileManager1"),
                                                       QStringLiteral("/org/freedesktop/FileManager1"),
                                                       QStringLiteral("org.freedesktop.FileManager1"),
                                                       QStringLiteral("ShowItems"));
    call << QStringList{QUrl::fromLocalFile(info.absoluteFilePath()).toString()} << QString();
    // Blocks the calling thread for up to 3 seconds. An error or a timeout is not a reply message
    // and leads to the plain folder below.
    const QDBusMessage reply = sessionBusIfAdvertised().call(call, QDBus::Block, 3000);
    if (reply.type() == QDBusMessage::ReplyMessage)
        return true;
    return QDesktopServices::openUrl(QUrl::fromLocalFile(info.absolutePath()));
}

}  // namespace quorvel
