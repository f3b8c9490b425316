/*
 * Names the files of a data folder by plain joining, without checking that they exist, and leaves
 * making them absolute to resolvedPath().
 */
#include "engine/engine_project.h"

#include <QCoreApplication>
#include <QDir>

namespace quorvel {

EngineProject EngineProject::fromDataFolder(const QString &dataFolder)
{
    EngineProject p;
    p.assetsPath = dataFolder + QStringLiteral("/assets");
    p.icuDataPath = dataFolder + QStringLiteral("/icudtl.dat");
    p.aotLibraryPath = dataFolder + QStringLiteral("/app.so");
    return p;
}

QString EngineProject::executableFolder() const
{
    return QCoreApplication::applicationDirPath();
}

QString EngineProject::resolvedPath(const QString &relative) const
{
    // An absolute path bypasses the executable's folder; with that folder at /opt/q, "data/../x"
    // becomes "/opt/q/x".
    if (QDir::isAbsolutePath(relative))
        return QDir::cleanPath(relative);
    return QDir::cleanPath(executableFolder() + QLatin1Char('/') + relative);
}

}  // namespace quorvel
