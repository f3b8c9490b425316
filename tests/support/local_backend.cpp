/*
 * Runs the back end as a child process for a test and talks to it over HTTP. The child's output
 * goes to a log file in the data folder, and that log is also the way back: start() reads the
 * listening address from it, and latestCode() and signIn() read the one-time codes. The address
 * found by start() is the base of the API and hook calls, so those need a successful start first.
 * Restarts keep the data folder, the project and the log.
 */
#include "tests/support/local_backend.h"

#include "tests/support/test_env.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QThread>
#include <csignal>
#include <sys/prctl.h>
#include <sys/types.h>
#include <unistd.h>

namespace quorvel::test {

namespace {

// Code requests per phone in one window for a test back end (see start()).
constexpr int kTestOtpSendLimit = 1000;

QString logPath(const QString &dataDir) { return dataDir + QStringLiteral("/backend.log"); }

// Gives an empty text while there is no log yet, so the first start begins searching at position
// 0.
QString readLog(const QString &dataDir)
{
    QFile f(logPath(dataDir));
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(f.readAll());
}

// Handling events lets QProcess notice that the child has exited. processEvents() returns at once
// when nothing is pending, so the sleep is what keeps the polling loops from spinning.
void pause(int ms)
{
    QCoreApplication::processEvents(QEventLoop::AllEvents, ms);
    QThread::msleep(ms);
}

}  // namespace

LocalBackend::LocalBackend(LocalBackendOptions options) : m_options(std::move(options))
{
    m_dataDir = m_options.dataDir.isEmpty() ? makeScratchDir(QStringLiteral("quorvel-backend")) : m_options.dataDir;
    QDir().mkpath(m_dataDir);
    m_project = m_options.firestoreProject;
    // A random project name of "t-" and ten hex digits keeps tests that share an emulator out of
    // each other's documents. The mask keeps 40 bits, which is exactly ten digits; smaller numbers
    // are padded, so 0x2a gives t-000000002a.
    if (m_project.isEmpty())
        m_project = QStringLiteral("t-%1").arg(QRandomGenerator::system()->generate64() & 0xffffffffffULL, 10, 16, QLatin1Char('0'));
    start(m_options.port);
}

LocalBackend::~LocalBackend()
{
    // The child writes its log into this folder, so it has to end before the folder is removed.
    // The folder is removed even when the options named it.
    stop();
    if (qEnvironmentVariableIsEmpty("QUORVEL_KEEP_TEST_DATA")) QDir(m_dataDir).removeRecursively();
}

// Succeeds only when the child has printed its address, not merely when the process exists. On
// failure m_error holds the reason, with this start's log output if the process had come up, and
// m_baseUrl stays empty.
bool LocalBackend::start(int port)
{
    m_error.clear();
    m_baseUrl.clear();
    // The log grows across restarts. Searching only past this point keeps the address of an
    // earlier run from being taken for the new one.
    const qsizetype logStart = readLog(m_dataDir).size();
    QStringList args{QStringLiteral("--data-dir"), m_dataDir, QStringLiteral("--port"), QString::number(port)};
    if (m_options.seedDemo) args << QStringLiteral("--seed") << QStringLiteral("demo");
    if (m_options.testHooks) args << QStringLiteral("--test-hooks");
    if (m_options.answerBeforeWrite) args << QStringLiteral("--answer-before-write");
    // Firestore switched off wins over everything, then a host from the options, then the emulator
    // of the test environment. If the result is empty, the child gets no Firestore arguments.
    const QString emulator = !m_options.useFirestore ? QString()
                             : !m_options.firestoreHost.isEmpty() ? m_options.firestoreHost
                                                                  : firestoreEmulatorHost();
    if (!emulator.isEmpty())
        args << QStringLiteral("--firestore") << emulator << QStringLiteral("--firestore-project") << m_project;
    // A test binary signs in once per case, and run whole (as a developer
    // runs it) it asks for more codes per phone than the back end's window
    // allows. Test back ends are started with room for a whole binary; the
    // tests of the limit itself pass their own, which win.
    if (!m_options.extraArgs.contains(QStringLiteral("--otp-send-limit")))
        args << QStringLiteral("--otp-send-limit") << QString::number(kTestOtpSendLimit);
    args << m_options.extraArgs;

    m_process = std::make_unique<QProcess>();
    m_process->setProcessChannelMode(QProcess::MergedChannels);
    // Appending keeps the codes and messages of earlier starts readable after a restart.
    m_process->setStandardOutputFile(logPath(m_dataDir), QIODevice::Append);
    // Its own process group, so stop() ends it and nothing else; and it ends
    // with the test process even when that one crashes.
    m_process->setChildProcessModifier([]() {
        ::setsid();
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    });
    m_process->start(QStringLiteral(QUORVEL_BIN_DIR "/quorvel-local-backend"), args);
    if (!m_process->waitForStarted(10000)) {
        m_error = QStringLiteral("cannot start quorvel-local-backend: ") + m_process->errorString();
        return false;
    }
    // After setsid() the child leads its own group, so this number is also the group id that
    // stop() signals.
    m_pid = m_process->processId();
    ++m_starts;

    static const QRegularExpression listening(QStringLiteral("Listening on (http://127\\.0\\.0\\.1:\\d+/)"));
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 60000) {
        const QString log = readLog(m_dataDir).mid(logStart);
        const QRegularExpressionMatch m = listening.match(log);
        if (m.hasMatch()) {
            m_baseUrl = m.captured(1);
            return true;
        }
        // Ends the wait early when the child has died, instead of using up the full minute.
        if (m_process->state() == QProcess::NotRunning) {
            m_error = QStringLiteral("quorvel-local-backend exited:\n") + log;
            return false;
        }
        pause(20);
    }
    m_error = QStringLiteral("quorvel-local-backend did not start listening:\n") + readLog(m_dataDir).mid(logStart);
    stop();
    return false;
}

// Asks the whole process group to end, and kills it if the child is still there after 5 seconds.
// The negative id in kill() addresses the group, so processes the child started in it are reached
// too. Calling it again, or without a process, does nothing.
void LocalBackend::stop()
{
    if (!m_process) return;
    // The id of a process that has ended may be given to another one, so no signal is sent then.
    if (m_process->state() != QProcess::NotRunning && m_pid > 0) {
        ::kill(-pid_t(m_pid), SIGTERM);
        if (!m_process->waitForFinished(5000)) {
            ::kill(-pid_t(m_pid), SIGKILL);
            m_process->waitForFinished(5000);
        }
    }
    m_process.reset();
    m_pid = 0;
}

bool LocalBackend::restart()
{
    stop();
    return start();
}

bool LocalBackend::restartOnSamePort()
{
    // Must be read before start(), which clears m_baseUrl. Without an address port() is -1, and 0
    // is passed on instead.
    const int port = QUrl(m_baseUrl).port();
    stop();
    return start(port > 0 ? port : 0);
}

bool LocalBackend::isRunning() const
{
    return m_process && m_process->state() == QProcess::Running && !m_baseUrl.isEmpty();
}

QUrl LocalBackend::apiUrl(const QString &slug, const QString &path) const
{
    return QUrl(m_baseUrl + slug + QStringLiteral("/api/") + path);
}

QString LocalBackend::logText() const { return readLog(m_dataDir); }

// Polls the log until a code for this phone appears, and gives an empty text after the time-out.
// The log is read at least once, even with a time-out of 0. Several codes may be in it; the last
// one printed wins. The phone is escaped because a leading + would otherwise be a regex operator.
QString LocalBackend::latestCode(const QString &phone, int timeoutMs) const
{
    const QRegularExpression re(QStringLiteral("One-time code for %1: (\\d{6})").arg(QRegularExpression::escape(phone)));
    QElapsedTimer timer;
    timer.start();
    do {
        QString code;
        auto it = re.globalMatch(logText());
        while (it.hasNext()) code = it.next().captured(1);
        if (!code.isEmpty()) return code;
        pause(20);
    } while (timer.elapsed() < timeoutMs);
    return {};
}

HttpResult LocalBackend::call(const QByteArray &method, const QString &path, const TestJson &body, const QString &token,
                              const QString &slug) const
{
    QList<QPair<QByteArray, QByteArray>> headers{{"Content-Type", "application/json"}};
    if (!token.isEmpty()) headers.append({"Authorization", "Token " + token.toUtf8()});
    // A null body sends no bytes at all, rather than the JSON text "null".
    return httpCall(method, apiUrl(slug, path), body.is_null() ? QByteArray() : QByteArray::fromStdString(body.dump()), headers);
}

// Signs in as the app would, in three requests: ask for a code, verify it, log in to the
// organization. Each answer supplies the nonce for the next request, so their order is fixed. The
// result is the session token, or an empty text as soon as one request is not answered with 200.
QString LocalBackend::signIn(const QString &phone, qint64 organizationId)
{
    const QByteArray phoneText = phone.toUtf8();
    // Codes are random: remember how many were printed before asking for a new one.
    const QRegularExpression re(QStringLiteral("One-time code for %1: (\\d{6})").arg(QRegularExpression::escape(phone)));
    auto countCodes = [&]() {
        int n = 0;
        auto it = re.globalMatch(logText());
        while (it.hasNext()) { it.next(); ++n; }
        return n;
    };
    // Has to be counted before the request. If one code is already in the log, the wait below
    // lasts until there are two; otherwise latestCode() could return the old one at once.
    const int before = countCodes();
    const HttpResult sent = call("POST", QStringLiteral("organizations/send_otp/"), {{"phone_number", phoneText.toStdString()}}, {}, QStringLiteral("_"));
    if (sent.status != 200) return {};
    QElapsedTimer timer;
    timer.start();
    while (countCodes() <= before && timer.elapsed() < 5000) pause(20);
    const QString code = latestCode(phone);
    const std::string nonce = sent.json().value("nonce", "");
    const HttpResult verified = call("POST", QStringLiteral("organizations/verify_otp/"),
                                     {{"phone_number", phoneText.toStdString()}, {"otp_code", code.toStdString()}, {"nonce", nonce}}, {},
                                     QStringLiteral("_"));
    if (verified.status != 200) return {};
    // Takes the nonce from the verify answer, not the one that came with the code.
    const HttpResult login = call("POST", QStringLiteral("organizations/login/"),
                                  {{"phone_number", phoneText.toStdString()}, {"organization_id", organizationId},
                                   {"nonce", verified.json().value("nonce", "")}, {"device_id", "test-device"},
                                   {"device_name", "test"}, {"device_type", "windows"}},
                                  {}, QStringLiteral("_"));
    if (login.status != 200) return {};
    return QString::fromStdString(login.json().value("token", ""));
}

HttpResult LocalBackend::hook(const QByteArray &method, const QString &path, const TestJson &body) const
{
    // Hooks lie directly under the base address, without a slug or a token.
    return httpCall(method, QUrl(m_baseUrl + QStringLiteral("_test/") + path), QByteArray::fromStdString(body.dump()),
                    {{"Content-Type", "application/json"}});
}

TestJson LocalBackend::requests() const
{
    const TestJson j = hook("GET", QStringLiteral("requests")).json();
    // An answer of another shape becomes an empty array, so callers can loop over the result
    // without checking it.
    return j.is_object() && j.contains("requests") ? j["requests"] : TestJson::array();
}

void LocalBackend::clearRequests() const { hook("DELETE", QStringLiteral("requests")); }
void LocalBackend::addFault(const TestJson &fault) const { hook("POST", QStringLiteral("faults"), fault); }
void LocalBackend::clearFaults() const { hook("DELETE", QStringLiteral("faults")); }

void LocalBackend::setClock(const QDateTime &now) const
{
    // Sent in UTC with milliseconds, so the test machine's time zone does not matter: 17:30 at
    // +05:30 goes out as 12:00:00.000Z.
    hook("POST", QStringLiteral("clock"), {{"now", now.toUTC().toString(Qt::ISODateWithMs).toStdString()}});
}

// A null in place of a time takes back what setClock() set.
void LocalBackend::resetClock() const { hook("POST", QStringLiteral("clock"), {{"now", nullptr}}); }
void LocalBackend::setAnswerBeforeWrite(bool on) const { hook("POST", QStringLiteral("options"), {{"answer_before_write", on}}); }
void LocalBackend::setReportPageSize(int size) const { hook("POST", QStringLiteral("options"), {{"report_page_size", size}}); }

}  // namespace quorvel::test
