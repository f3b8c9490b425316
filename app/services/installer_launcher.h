#pragma once

#include <QString>
#include <QStringList>

namespace quorvel {

// Starts a verified update package's installation as a separate, detached
// process that outlives the application.
class InstallerLauncher {
public:
    virtual ~InstallerLauncher() = default;
    // True when the installer process was started.
    virtual bool launch(const QString &packagePath) = 0;
};

// Runs `program` with `arguments` followed by the package path, as an
// argument vector (never through a shell). The default asks the desktop's
// polkit agent for administrator approval and installs the package with apt:
// pkexec apt-get install --yes PACKAGE.
class ProcessInstallerLauncher final : public InstallerLauncher {
public:
    ProcessInstallerLauncher(QString program = QStringLiteral("pkexec"),
                             QStringList arguments = {QStringLiteral("apt-get"), QStringLiteral("install"),
                                                      QStringLiteral("--yes")});
    bool launch(const QString &packagePath) override;

    const QString &program() const { return m_program; }
    const QStringList &arguments() const { return m_arguments; }

private:
    QString m_program;
    QStringList m_arguments;
};

}  // namespace quorvel
