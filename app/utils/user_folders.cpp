/*
 * Picks a writable folder for saved documents, writes them there and cleans text for use in file
 * names. saveDocument() asks for the folder on each call, so a folder that has become unusable is
 * passed over at the next save.
 */
#include "app/utils/user_folders.h"

#include "app/utils/log.h"
#include "app/utils/private_file.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <stdexcept>

namespace quorvel {

namespace {

// A missing folder is created as part of the test, so asking has a side effect; an existing path
// must be a writable directory.
bool usable(const QString &folder)
{
    if (folder.isEmpty())
        return false;
    QFileInfo info(folder);
    if (info.exists())
        return info.isDir() && info.isWritable();
    return QDir().mkpath(folder);
}

}  // namespace

QString UserFolders::saveDocument(const QByteArray &bytes, const QString &fileName)
{
    const QString path = QDir(savedDocumentsFolder()).filePath(fileName);
    QString error;
    if (!writeFileAtomically(path, bytes, &error))
        throw std::runtime_error((error + QStringLiteral(" (") + path + QStringLiteral(")")).toStdString());
    return path;
}

QString UserFolders::savedDocumentsFolder()
{
    // The order is the preference: Documents is tested, and possibly created, only when Downloads
    // was not usable.
    for (const auto location : {QStandardPaths::DownloadLocation, QStandardPaths::DocumentsLocation}) {
        const QString folder = QStandardPaths::writableLocation(location);
        // Without a configured folder Qt answers the home folder itself.
        if (folder != QDir::homePath() && usable(folder))
            return folder;
    }
    const QString temp = QDir::tempPath();
    QDir().mkpath(temp);
    log::warning(QStringLiteral("Error getting directory: no Downloads or Documents folder; using ") + temp);
    return temp;
}

QString UserFolders::safeFileNamePart(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const bool reserved = QStringLiteral("\\/:*?\"<>|").contains(c);
        // Each character is replaced one for one, so the length is kept: "T/1" becomes "T_1".
        // Empty text stays empty.
        out += (reserved || c.unicode() < 0x20 || c.unicode() == 0x7F || c.category() == QChar::Other_Control)
            ? QLatin1Char('_')
            : c;
    }
    // Dots are otherwise allowed, but "." and ".." name folders; ".." becomes "__" while "a.b" is
    // unchanged.
    if (!out.isEmpty() && out.count(QLatin1Char('.')) == out.size())
        out.fill(QLatin1Char('_'));
    return out;
}

}  // namespace quorvel
