/*
 * Starts the installer detached, with the package path as its last argument; true means the
 * process started, not that installation succeeded.
 */
#include "app/services/installer_launcher.h"

#include <QProcess>

namespace quorvel {

ProcessInstallerLauncher::ProcessInstallerLauncher(QString program, QStringList arguments)
    : m_program(std::move(program))
    , m_arguments(std::move(arguments))
{
}

bool ProcessInstallerLauncher::launch(const QString &packagePath)
{
    return QProcess::startDetached(m_program, m_arguments + QStringList{packagePath});
}

}  // namespace quorvel
