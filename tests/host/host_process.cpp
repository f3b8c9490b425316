/*
 * Starts a program with posix_spawn in its own process group, with its output sent to a log file,
 * and tracks it until it exits. isRunning() reaps the child and stores its status; waitForExit()
 * and the destructor both rely on it.
 */
#include "tests/host/host_process.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QProcessEnvironment>
#include <QThread>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

namespace quorvel::test {

HostProcess::HostProcess(const QString &executable, const Options &options, const QString &logPath)
    : m_logPath(logPath)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Removal comes before insertion, so a name in both lists ends up set.
    for (const QString &name : options.unset)
        env.remove(name);
    for (auto it = options.environment.cbegin(); it != options.environment.cend(); ++it)
        env.insert(it.key(), it.value());

    std::vector<std::string> envStrings;
    for (const QString &entry : env.toStringList())
        envStrings.push_back(entry.toStdString());
    // Pointers are taken only once envStrings is full, since growth could move the strings.
    std::vector<char *> envp;
    for (auto &s : envStrings)
        envp.push_back(s.data());
    envp.push_back(nullptr);

    std::string program = executable.toStdString();
    std::vector<std::string> args = options.arguments;
    std::vector<char *> argv{program.data()};
    for (auto &a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const std::string log = logPath.toStdString();
    // File actions run in order: stderr copies the already opened stdout, and a relative log path
    // resolves before the change of folder.
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    const std::string cwd = options.workingDirectory.toStdString();
    if (!cwd.empty())
        posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());

    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    // Group 0 makes the child lead a group numbered by its own pid, so the destructor's
    // kill(-m_pid) also reaches its descendants in that group.
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attr, 0);

    pid_t pid = -1;
    if (posix_spawn(&pid, program.c_str(), &actions, &attr, argv.data(), envp.data()) == 0)
        m_pid = pid;
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&actions);
}

HostProcess::~HostProcess()
{
    if (isRunning()) {
        ::kill(-m_pid, SIGKILL);
        waitForExit(10000);
    }
}

bool HostProcess::isRunning()
{
    // A status of zero or more means the child was already reaped, so its pid must not be waited
    // for again.
    if (m_pid <= 0 || m_status >= 0)
        return false;
    int status = 0;
    const pid_t r = ::waitpid(m_pid, &status, WNOHANG);
    if (r == 0)
        return true;
    // Exit code 3 gives 3; death by SIGKILL (9) gives 128 + 9 = 137.
    if (r == m_pid)
        m_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    else
        m_status = 255;  // lost track of the child
    return false;
}

int HostProcess::waitForExit(int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    while (isRunning()) {
        // Checked after isRunning(), so a timeout of 0 still polls once. On -1 the child is left
        // running.
        if (deadline.hasExpired())
            return -1;
        QThread::msleep(10);
    }
    return m_status;
}

QString HostProcess::output() const
{
    QFile file(m_logPath);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

}  // namespace quorvel::test
