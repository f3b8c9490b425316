/*
 * Gives tests their surroundings: a folder for the current ctest run, the emulator address found
 * in it, scratch folders, the CI switch and a free port. The run folder is worked out once per
 * process by climbing the process tree to ctest, while the address file in it is read again on
 * each call. Scratch folders are noted in one list under a mutex, and the list's destructor
 * deletes them at process exit.
 */
#include "tests/support/test_env.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMutex>
#include <QStringList>
#include <QTcpServer>
#include <QTemporaryDir>

namespace quorvel::test {

namespace {

// The ctest process this one runs under (0: none), as test-run-dir.sh finds it.
qint64 ctestAncestor()
{
    qint64 pid = QCoreApplication::applicationPid();
    while (pid > 1) {
        QFile comm(QStringLiteral("/proc/%1/comm").arg(pid));
        if (comm.open(QIODevice::ReadOnly) && comm.readAll().trimmed() == "ctest")
            return pid;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            return 0;
        const QByteArray text = stat.readAll();
        // "pid (command) state ppid ...": the command may hold spaces.
        const QList<QByteArray> rest = text.mid(text.lastIndexOf(')') + 2).split(' ');
        bool ok = false;
        // For "42 (my (x) app) S 17 ..." the split starts after the last ")", so field 0 is "S"
        // and field 1 is the parent, 17. A missing field converts with ok false and ends the
        // climb.
        pid = rest.value(1).toLongLong(&ok);
        if (!ok)
            return 0;
    }
    return 0;
}

}  // namespace

QString testRunDir()
{
    // Each ctest run has its own folder (and fixtures) under the base one.
    static const QString dir = [] {
        const QByteArray env = qgetenv("QUORVEL_TEST_RUN_DIR");
        const QString base = env.isEmpty() ? QStringLiteral(QUORVEL_TEST_RUN_DIR_DEFAULT) : QString::fromLocal8Bit(env);
        const qint64 run = ctestAncestor();
        // Under a ctest with pid 4321 this is base/run-4321; without one it is the base folder
        // itself.
        return run > 0 ? base + QStringLiteral("/run-%1").arg(run) : base;
    }();
    return dir;
}

QString firestoreEmulatorHost()
{
    QFile f(testRunDir() + QStringLiteral("/firestore-emulator.env"));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QString line = QString::fromUtf8(f.readAll()).trimmed();
    const QString prefix = QStringLiteral("FIRESTORE_EMULATOR_HOST=");
    return line.startsWith(prefix) ? line.mid(prefix.size()) : QString();
}

namespace {

// The scratch folders this process made, removed when it ends.
struct ScratchFolders {
    QMutex mutex;
    QStringList paths;
    ~ScratchFolders()
    {
        if (!qEnvironmentVariableIsEmpty("QUORVEL_KEEP_TEST_DATA"))
            return;
        for (const QString &p : std::as_const(paths))
            QDir(p).removeRecursively();
    }
};

ScratchFolders &scratchFolders()
{
    static ScratchFolders folders;
    return folders;
}

}  // namespace

QString makeScratchDir(const QString &prefix)
{
    ScratchFolders &folders = scratchFolders();  // constructed first, so destroyed last
    QTemporaryDir dir(QDir::tempPath() + QLatin1Char('/') + prefix + QStringLiteral("-XXXXXX"));
    // The folder must outlive this local object; ScratchFolders removes it later.
    dir.setAutoRemove(false);
    QMutexLocker lock(&folders.mutex);
    folders.paths.append(dir.path());
    return dir.path();
}

bool underCi()
{
    const QByteArray ci = qgetenv("CI").trimmed().toLower();
    return ci == "true" || ci == "1" || ci == "yes";
}

int freeLoopbackPort()
{
    QTcpServer server;
    // Port 0 lets the system choose; the socket closes on return, so the caller can bind the port.
    if (!server.listen(QHostAddress::LocalHost, 0))
        return 0;
    return server.serverPort();
}

}  // namespace quorvel::test
