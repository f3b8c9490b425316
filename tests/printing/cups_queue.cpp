/*
 * Sets up capture queues on a private CUPS server and reads back the jobs they took. The socket
 * path, read afresh from a file in the run directory, fixes both the server that the tools address
 * and the capture folder beside it. A test makes a queue first, prints to its name, then polls its
 * folder through jobsOf, which both waiting functions share.
 */
#include "cups_queue.h"

#include "tests/shell/wait.h"
#include "tests/support/test_env.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTimer>
#include <gtest/gtest.h>

#include <algorithm>

namespace quorvel::test::cups {

QString serverSocket()
{
    QFile f(quorvel::test::testRunDir() + QStringLiteral("/cupsd/server"));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll()).trimmed();
}

QString captureDir(const QString &queue)
{
    return QFileInfo(serverSocket()).path() + QStringLiteral("/capture/") + queue;
}

bool admin(const char *program, QStringList args)
{
    // Prepended in reverse, so the tool sees -h, the socket, then the caller's arguments.
    args.prepend(serverSocket());
    args.prepend(QStringLiteral("-h"));
    QProcess p;
    p.start(QString::fromLatin1(program), args);
    // A tool that cannot start, runs past 30 seconds, crashes or exits non-zero counts as failed.
    if (!p.waitForFinished(30000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        ADD_FAILURE() << program << " " << args.join(' ').toStdString() << ": " << p.readAllStandardError().toStdString();
        return false;
    }
    return true;
}

QString makeQueue(const char *prefix)
{
    static int n = 0;
    // The process id separates parallel test programs, the counter the queues within one.
    const QString name = QStringLiteral("%1_%2_%3").arg(QLatin1String(prefix)).arg(QCoreApplication::applicationPid()).arg(++n);
    // After -p, -E enables the queue and lets it accept jobs; raw passes the bytes through
    // unfiltered.
    admin("lpadmin", {QStringLiteral("-p"), name, QStringLiteral("-E"), QStringLiteral("-v"),
                      QStringLiteral("capture:") + captureDir(name), QStringLiteral("-m"), QStringLiteral("raw")});
    return name;
}

QList<QByteArray> jobsOf(const QString &queue)
{
    QList<QByteArray> jobs;
    QDir dir(captureDir(queue));
    QStringList files = dir.entryList({QStringLiteral("job-*.bin")}, QDir::Files);
    // Sorted by number, since by name job-10 would come before job-9.
    std::sort(files.begin(), files.end(), [](const QString &a, const QString &b) {
        return a.section(u'-', 1).section(u'.', 0, 0).toInt() < b.section(u'-', 1).section(u'.', 0, 0).toInt();
    });
    for (const QString &f : std::as_const(files)) {
        QFile file(dir.filePath(f));
        if (file.open(QIODevice::ReadOnly))
            jobs.append(file.readAll());
    }
    return jobs;
}

QList<QByteArray> waitForJobs(const QString &queue, int count, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    QList<QByteArray> jobs;
    // The folder is read before the deadline is checked; on time-out the jobs found so far are
    // returned.
    while ((jobs = jobsOf(queue)).size() < count && !deadline.hasExpired()) {
        QEventLoop loop;
        QTimer::singleShot(50, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return jobs;
}

bool queueReceived(const QString &queue, const QByteArray &bytes, int timeoutMs)
{
    return quorvel::test::waitUntil([&] { return jobsOf(queue).contains(bytes); }, timeoutMs);
}

}  // namespace quorvel::test::cups
