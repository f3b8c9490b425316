#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// The private CUPS server that the test run starts (ctest fixture cupsd) and
// the capture queues the printing tests make on it: every job a queue takes
// lands as a file in that queue's capture folder.
namespace quorvel::test::cups {

// The server's socket; empty when the fixture is not running.
QString serverSocket();
// Where the jobs of `queue` are captured.
QString captureDir(const QString &queue);
// Runs a CUPS tool (lpadmin, lp, cupsenable, ...) against the server; a
// failure is reported to the running test, with the tool's own message.
bool admin(const char *program, QStringList args);
// A raw capture queue of this test's own, so parallel tests never share
// capture files.
QString makeQueue(const char *prefix);
// The jobs captured so far, in the order CUPS numbered them.
QList<QByteArray> jobsOf(const QString &queue);
// Waits until the queue holds `count` jobs or the time is up.
QList<QByteArray> waitForJobs(const QString &queue, int count, int timeoutMs = 20000);
// Waits until the queue has captured exactly these bytes as one job.
bool queueReceived(const QString &queue, const QByteArray &bytes, int timeoutMs = 30000);

}  // namespace quorvel::test::cups
