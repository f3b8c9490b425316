#include "tests/support/test_env.h"

#include <QDir>
#include <QFile>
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

QString makeScratchDir(const QString &prefix)
{
    QTemporaryDir dir(QDir::tempPath() + QLatin1Char('/') + prefix + QStringLiteral("-XXXXXX"));
    dir.setAutoRemove(false);
    return dir.path();
}

int freeLoopbackPort()
{
    QTcpServer server;
    if (!server.listen(QHostAddress::LocalHost, 0))
        return 0;
    return server.serverPort();
}

}  // namespace quorvel::test
