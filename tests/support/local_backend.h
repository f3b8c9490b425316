#pragma once

// Test harness for the local back end (tools/local-backend).
//
//   quorvel::test::LocalBackend backend;            // demo seed, test hooks on
//   ASSERT_TRUE(backend.isRunning()) << backend.startError();
//   const QString token = backend.signIn();          // owner of the demo restaurant
//   auto r = backend.call("GET", "categories/", {}, token);   // slug "demo"
//   backend.addFault({{"path", "orders/quick_bill/"}, {"status", 500}, {"times", 1}});
//
// Each instance starts bin/quorvel-local-backend on a free loopback port with
// a fresh data folder, in its own process group, and stops that group in the
// destructor. When the Cloud Firestore emulator fixture is running (FIXTURES
// firestore), the back end writes to it under its own project id
// (firestoreProject()), which tests read with FirestoreRest.
//
// The demo restaurant: organization 1, slug "demo", owner phone 9876543210
// (user 1), staff phone 9123456780 (user 2, role "admin").

#include "tests/support/http_call.h"

#include <QDateTime>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <memory>

namespace quorvel::test {

struct LocalBackendOptions
{
    QString firestoreProject;      // empty: a fresh unique id
    bool seedDemo = true;
    bool testHooks = true;
    bool answerBeforeWrite = false;
    bool useFirestore = true;      // write to the emulator when it runs
    QString firestoreHost;         // host:port to write to instead of the fixture's emulator
    QStringList extraArgs;         // further command-line options (limits, time-outs)
    QString dataDir;               // empty: a fresh scratch folder (a test's own disk otherwise)
    int port = 0;                  // the port to listen on (0: a free one)
};

class LocalBackend
{
public:
    explicit LocalBackend(LocalBackendOptions options = {});
    ~LocalBackend();
    LocalBackend(const LocalBackend &) = delete;
    LocalBackend &operator=(const LocalBackend &) = delete;

    bool isRunning() const;
    QString startError() const { return m_error; }
    // Stops and starts again on the same data folder (and a new port).
    bool restart();
    // Starts again on the same data folder and port, after the back end
    // ended (or stops it first): clients keep their address.
    bool restartOnSamePort();
    void stop();

    // "http://127.0.0.1:PORT/"
    QString baseUrl() const { return m_baseUrl; }
    // baseUrl() + slug + "/api/" + path (path may carry a query).
    QUrl apiUrl(const QString &slug, const QString &path) const;
    QString firestoreProject() const { return m_project; }
    QString dataDir() const { return m_dataDir; }
    QString logText() const;
    // The process id of the running back end (0 when stopped).
    qint64 pid() const { return m_pid; }

    // The latest one-time code printed for the phone, waiting up to timeoutMs.
    QString latestCode(const QString &phone, int timeoutMs = 5000) const;
    // The whole one-time-code sign-in (send_otp, verify_otp, login); returns
    // the token, empty on failure.
    QString signIn(const QString &phone = QStringLiteral("9876543210"), qint64 organizationId = 1);

    // A JSON call as the application makes it: Content-Type application/json,
    // "Authorization: Token <token>" when a token is given; a null body sends none.
    HttpResult call(const QByteArray &method, const QString &path, const TestJson &body = nullptr,
                    const QString &token = {}, const QString &slug = QStringLiteral("demo")) const;

    // Test hooks.
    TestJson requests() const;                 // [{method, slug, path, query, headers, body, json, parts}]
    void clearRequests() const;
    // {path ("*" = every path), method?, status?, body?, delay_ms?, never_answer?, times?}
    void addFault(const TestJson &fault) const;
    void clearFaults() const;
    void setClock(const QDateTime &now) const;  // the back end's clock runs on from `now`
    void resetClock() const;
    void setAnswerBeforeWrite(bool on) const;
    void setReportPageSize(int size) const;

private:
    bool start(int port = 0);
    HttpResult hook(const QByteArray &method, const QString &path, const TestJson &body = TestJson::object()) const;

    LocalBackendOptions m_options;
    QString m_dataDir;
    QString m_project;
    QString m_baseUrl;
    QString m_error;
    std::unique_ptr<QProcess> m_process;
    qint64 m_pid = 0;
    int m_starts = 0;
};

}  // namespace quorvel::test
