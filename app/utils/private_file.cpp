#include "app/utils/private_file.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <cstring>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace quorvel {

QString fileFailureReason(int error, const QString &fallback)
{
    switch (error) {
    case ENOSPC:
#ifdef EDQUOT
    case EDQUOT:
#endif
        return QStringLiteral("the disk is full");
    case EROFS:
        return QStringLiteral("the disk holding the app's data is read-only");
    case EACCES:
    case EPERM:
        return QStringLiteral("the app may not write to its data folder");
    case EIO:
        return QStringLiteral("the disk reported an error");
    default:
        break;
    }
    if (!fallback.isEmpty())
        return fallback;
    return error ? QString::fromLocal8Bit(std::strerror(error)) : QStringLiteral("unknown error");
}

bool writeFileAtomically(const QString &path, const QByteArray &data, QString *errorText,
                         QFileDevice::Permissions permissions)
{
    QSaveFile file(path);
    int error = 0;
    auto fail = [&](const QString &what) {
        if (errorText)
            *errorText = fileFailureReason(error, what);
        if (file.isOpen())
            file.cancelWriting();
        return false;
    };
    // Unbuffered: every write reaches the system at once, so a full disk is
    // seen by the write that meets it. (With Qt's buffer the last bytes only
    // go out at commit(), whose flush failure some Qt versions ignore, and a
    // full disk would leave an empty file in place of the old one.)
    errno = 0;
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        error = errno;
        return fail(file.errorString());
    }
    if (permissions)
        file.setPermissions(permissions);
    qint64 written = 0;
    while (written < data.size()) {
        errno = 0;
        const qint64 n = file.write(data.constData() + written, data.size() - written);
        if (n <= 0) {
            error = errno;
            return fail(file.errorString());
        }
        written += n;
    }
#ifdef Q_OS_UNIX
    // The bytes are on the disk before the new file takes the old one's name.
    errno = 0;
    if (::fsync(file.handle()) != 0) {
        error = errno;
        return fail(QString::fromLocal8Bit(std::strerror(error)));
    }
#endif
    errno = 0;
    if (!file.commit()) {
        error = errno;
        return fail(file.errorString());
    }
    return true;
}

bool writePrivateFile(const QString &path, const QByteArray &data, QString *errorText)
{
    const QFileInfo info(path);
    QDir dir = info.absoluteDir();
    if (!dir.exists()) {
        errno = 0;
        if (!QDir().mkpath(dir.absolutePath())) {
            if (errorText)
                *errorText = fileFailureReason(errno, QStringLiteral("cannot create folder %1").arg(dir.absolutePath()));
            return false;
        }
        QFile::setPermissions(dir.absolutePath(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    // The temporary file gets the private mode before any byte is written.
    if (!writeFileAtomically(path, data, errorText, QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return false;
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return true;
}

}  // namespace quorvel
