#pragma once

#include <QJsonObject>
#include <QString>

namespace quorvel::test {

// A private copy of the built host laid out as it is delivered:
//   <root>/bin/quorvel, <root>/bin/libquorvel_engine.so, <root>/bin/data/app.so,
//   <root>/bin/plugins/ (the plug-ins' own libraries)
// The copies matter: the host finds its data folder through /proc/self/exe,
// so a symlink would lead it back to the build's own bin folder.
// <root>/elsewhere is an empty folder to start the host from.
class HostInstall {
public:
    // `appLibrary` becomes bin/data/app.so; empty leaves the data folder empty.
    explicit HostInstall(const QString &appLibrary);
    // Removes the scratch folder (start no process that outlives this).
    ~HostInstall();
    HostInstall(const HostInstall &) = delete;
    HostInstall &operator=(const HostInstall &) = delete;

    bool isValid() const { return m_valid; }
    QString root() const { return m_root; }
    QString executable() const { return m_root + QStringLiteral("/bin/quorvel"); }
    QString elsewhere() const { return m_root + QStringLiteral("/elsewhere"); }
    // Where the probe application writes its report.
    QString reportPath() const { return m_root + QStringLiteral("/report.json"); }
    QJsonObject report() const;

    // Copies `source` to `relativeTarget` below the root, creating folders.
    bool place(const QString &source, const QString &relativeTarget);

private:
    QString m_root;
    bool m_valid = false;
};

}  // namespace quorvel::test
