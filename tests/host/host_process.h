#pragma once

#include <QMap>
#include <QString>
#include <string>
#include <sys/types.h>
#include <vector>

namespace quorvel::test {

// One run of a host executable in its own process group, started with raw
// argument bytes (QProcess would re-encode them and cannot pass invalid
// UTF-8). Standard output and error go to a log file. A run still going when
// the object dies is killed with its whole group.
class HostProcess {
public:
    struct Options {
        std::vector<std::string> arguments;   // after the program name
        QMap<QString, QString> environment;   // added to (or replacing in) the test's own
        QStringList unset;                    // variables removed from the environment
        QString workingDirectory;
    };

    HostProcess(const QString &executable, const Options &options, const QString &logPath);
    ~HostProcess();
    HostProcess(const HostProcess &) = delete;
    HostProcess &operator=(const HostProcess &) = delete;

    bool isStarted() const { return m_pid > 0; }
    // The exit code, 128 + signal when killed by a signal, or -1 when the
    // process is still running after `timeoutMs`.
    int waitForExit(int timeoutMs);
    bool isRunning();
    QString output() const;

private:
    pid_t m_pid = -1;
    int m_status = -1;
    QString m_logPath;
};

}  // namespace quorvel::test
