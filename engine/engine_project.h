#pragma once

#include <QString>
#include <QStringList>
#include <string>
#include <vector>

namespace quorvel {

// What the engine is started with. The three paths are relative to the folder
// that holds the executable; resolvedPath() turns one into an absolute path.
struct EngineProject {
    QString assetsPath;          // "data/assets"
    QString icuDataPath;         // "data/icudtl.dat" (Qt uses the system ICU; kept for parity)
    QString aotLibraryPath;      // "data/app.so"
    std::string entrypoint;      // empty: the default entry symbol
    std::vector<std::string> entryArguments;  // UTF-8, program name excluded
    int option1 = 0;
    int option2 = 0;

    // The project for a data folder beside the executable.
    static EngineProject fromDataFolder(const QString &dataFolder);

    // An absolute path for one of the relative paths, resolved against the
    // executable's folder (never the working directory).
    QString resolvedPath(const QString &relative) const;
    QString executableFolder() const;
};

}  // namespace quorvel
