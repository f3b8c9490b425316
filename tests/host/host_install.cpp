/*
 * Builds a throwaway folder tree from the build's outputs, whose paths are compiled in as macros,
 * and deletes it on destruction. The constructor puts each file in with place() and records
 * whether all of it worked; report() later reads back the JSON left in the root.
 */
#include "tests/host/host_install.h"

#include "tests/support/test_env.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>

namespace quorvel::test {

HostInstall::HostInstall(const QString &appLibrary) : m_root(makeScratchDir(QStringLiteral("quorvel-host")))
{
    // The chain stops at the first failure, leaving the later files out and m_valid false.
    m_valid = QDir().mkpath(m_root + QStringLiteral("/bin/data")) && QDir().mkpath(elsewhere())
              && place(QStringLiteral(QUORVEL_TEST_HOST_EXE), QStringLiteral("bin/quorvel"))
              && place(QStringLiteral(QUORVEL_TEST_ENGINE_LIB), QStringLiteral("bin/libquorvel_engine.so"))
              && place(QStringLiteral(QUORVEL_TEST_FIRESTORE_PLUGIN), QStringLiteral("bin/plugins/libquorvel_firestore_plugin.so"))
              && place(QStringLiteral(QUORVEL_TEST_CUPS_PLUGIN), QStringLiteral("bin/plugins/libquorvel_cups_plugin.so"))
              && (appLibrary.isEmpty() || place(appLibrary, QStringLiteral("bin/data/app.so")));
}

HostInstall::~HostInstall()
{
    QDir(m_root).removeRecursively();
}

bool HostInstall::place(const QString &source, const QString &relativeTarget)
{
    const QString target = m_root + QLatin1Char('/') + relativeTarget;
    if (!QDir().mkpath(QFileInfo(target).absolutePath()))
        return false;
    // QFile::copy refuses to overwrite, so an earlier file at the target has to go first.
    QFile::remove(target);
    // QFile::copy keeps the source's permissions, the executable bit included.
    return QFile::copy(source, target);
}

QJsonObject HostInstall::report() const
{
    QFile file(reportPath());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // A missing file or invalid JSON both give an empty object.
    return QJsonDocument::fromJson(file.readAll()).object();
}

}  // namespace quorvel::test
