#pragma once

// A small tmpfs of the test's own, for faults of the real file system: a disk
// that fills up, a disk that turns read-only. Mounting needs root; ok() is
// false (with the reason in error()) where the test may not mount.
#include "tests/support/test_env.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

namespace quorvel::test {

class SmallTmpfs {
public:
    explicit SmallTmpfs(const QString &prefix, int kib = 64) : m_path(makeScratchDir(prefix))
    {
        const QByteArray options = QByteArray("size=") + QByteArray::number(kib) + "k,mode=0700";
        if (::mount("tmpfs", QFile::encodeName(m_path).constData(), "tmpfs", 0, options.constData()) != 0)
            m_error = QStringLiteral("cannot mount a tmpfs: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
        else
            m_mounted = true;
    }
    ~SmallTmpfs()
    {
        if (m_mounted)
            ::umount2(QFile::encodeName(m_path).constData(), MNT_DETACH);
        QDir(m_path).removeRecursively();
    }
    SmallTmpfs(const SmallTmpfs &) = delete;
    SmallTmpfs &operator=(const SmallTmpfs &) = delete;

    bool ok() const { return m_mounted; }
    const QString &error() const { return m_error; }
    const QString &path() const { return m_path; }

    // Takes every free byte with a filler file; true once the disk is full.
    bool fill()
    {
        const QByteArray filler = QFile::encodeName(QDir(m_path).filePath(QStringLiteral(".filler")));
        const int fd = ::open(filler.constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        if (fd < 0)
            return false;
        const QByteArray block(512, 'f');
        bool full = false;
        while (true) {
            if (::write(fd, block.constData(), block.size()) < 0) {
                full = errno == ENOSPC;
                break;
            }
        }
        // Down to single bytes, so not one byte is left free.
        while (full && ::write(fd, "f", 1) == 1) {
        }
        ::close(fd);
        return full;
    }
    // Frees what fill() took.
    void unfill() { QFile::remove(QDir(m_path).filePath(QStringLiteral(".filler"))); }

    // Remounts the disk read-only or writable again.
    bool setReadOnly(bool readOnly)
    {
        const unsigned long flags = MS_REMOUNT | (readOnly ? MS_RDONLY : 0);
        return ::mount("tmpfs", QFile::encodeName(m_path).constData(), "tmpfs", flags, nullptr) == 0;
    }

private:
    QString m_path;
    QString m_error;
    bool m_mounted = false;
};

}  // namespace quorvel::test
