#include "tests/support/test_env.h"

#include <QDir>
#include <QFile>
#include <QMutex>
#include <QStringList>
#include <QTcpServer>
#include <QTemporaryDir>

namespace quorvel::test {

QString testRunDir()
{
    const QByteArray env = qgetenv("QUORVEL_TEST_RUN_DIR");
    return env.isEmpty() ? QStringLiteral(QUORVEL_TEST_RUN_DIR_DEFAULT) : QString::fromLocal8Bit(env);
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
    if (!server.listen(QHostAddress::LocalHost, 0))
        return 0;
    return server.serverPort();
}

}  // namespace quorvel::test
