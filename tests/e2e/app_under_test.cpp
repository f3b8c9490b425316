#include "tests/e2e/app_under_test.h"

#include "tests/support/test_env.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>

namespace quorvel::test {

namespace {
constexpr int kPollMs = 100;
}

AppUnderTest::AppUnderTest(LocalBackend &backend) : m_backend(backend), m_scratch(makeScratchDir(QStringLiteral("e2e"))) {}

AppUnderTest::~AppUnderTest()
{
    // The program goes before its display.
    m_app.reset();
    m_x.reset();
    m_xvfb.reset();
}

bool AppUnderTest::xdotoolInstalled()
{
    return !QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty();
}

QString AppUnderTest::screenshotDir()
{
    return testRunDir() + QStringLiteral("/e2e-screenshots");
}

bool AppUnderTest::start()
{
    m_xvfb = std::make_unique<XvfbServer>();
    if (!m_xvfb->isRunning()) {
        m_error = QStringLiteral("Xvfb did not start");
        return false;
    }
    m_x = std::make_unique<XDisplay>(m_xvfb->display());
    if (!m_x->isConnected()) {
        m_error = QStringLiteral("cannot connect to ") + m_xvfb->display();
        return false;
    }
    const QString home = m_scratch + QStringLiteral("/home");
    const QString runtime = m_scratch + QStringLiteral("/run");
    QDir().mkpath(home);
    QDir().mkpath(runtime);
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    HostProcess::Options options;
    options.workingDirectory = m_scratch;
    options.environment = {
        {QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb")},
        {QStringLiteral("DISPLAY"), m_xvfb->display()},
        {QStringLiteral("HOME"), home},
        {QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share")},
        {QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config")},
        {QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/.cache")},
        {QStringLiteral("XDG_RUNTIME_DIR"), runtime},
        // No session bus: the token goes to the 0600 file, no desktop
        // notification or keyring of the machine is touched.
        {QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=%1/no-bus").arg(m_scratch)},
        {QStringLiteral("QUORVEL_BACKEND_BASE_URL"), m_backend.baseUrl()},
        {QStringLiteral("FIRESTORE_EMULATOR_HOST"), firestoreEmulatorHost()},
        {QStringLiteral("QUORVEL_FIRESTORE_PROJECT"), m_backend.firestoreProject()},
    };
    m_app = std::make_unique<HostProcess>(QStringLiteral(QUORVEL_BIN_DIR "/quorvel"), options,
                                          m_scratch + QStringLiteral("/quorvel.log"));
    if (!m_app->isStarted()) {
        m_error = QStringLiteral("bin/quorvel did not start");
        return false;
    }
    const auto windows = m_x->waitForViewableWindows(QStringLiteral("Quorvel"), kStartMs);
    if (windows.size() != 1) {
        m_error = QStringLiteral("expected one Quorvel window, saw %1").arg(windows.size());
        return false;
    }
    m_window = windows.front();
    // Without a window manager X gives the keyboard to the window under the
    // pointer: keep the pointer inside, and give the window the focus too so
    // that Qt treats it as active (xdotool's windowactivate needs a window
    // manager and fails here).
    const QPoint centre = m_window.geometry.center();
    xdotool({QStringLiteral("mousemove"), QString::number(centre.x()), QString::number(centre.y())});
    xdotool({QStringLiteral("windowfocus"), QString::number(m_window.id)});
    return true;
}

bool AppUnderTest::isRunning()
{
    return m_app && m_app->isRunning();
}

QString AppUnderTest::output() const
{
    return m_app ? m_app->output() : QString();
}

bool AppUnderTest::xdotool(const QStringList &arguments)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), m_xvfb->display());
    p.setProcessEnvironment(env);
    p.start(QStringLiteral("xdotool"), arguments);
    if (!p.waitForFinished(30000)) {
        p.kill();
        p.waitForFinished();
        return false;
    }
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

bool AppUnderTest::key(const QString &keys)
{
    return xdotool({QStringLiteral("key"), QStringLiteral("--clearmodifiers"), keys});
}

bool AppUnderTest::type(const QString &text)
{
    return xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("40"), text});
}

bool AppUnderTest::click(QPoint windowPos)
{
    const QPoint p = m_window.geometry.topLeft() + windowPos;
    return xdotool({QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(p.x()), QString::number(p.y()),
                    QStringLiteral("click"), QStringLiteral("1")});
}

bool AppUnderTest::resize(QSize size)
{
    if (!xdotool({QStringLiteral("windowsize"), QString::number(m_window.id), QString::number(size.width()),
                  QString::number(size.height())}))
        return false;
    const bool done = waitUntil(
        [&] {
            const auto windows = m_x->viewableWindows(QStringLiteral("Quorvel"));
            return !windows.empty() && windows.front().geometry.size() == size;
        },
        kStepMs);
    if (done)
        m_window.geometry.setSize(size);
    return done;
}

QImage AppUnderTest::capture()
{
    return m_x ? m_x->capture(m_window.id) : QImage();
}

QString AppUnderTest::screenshot(const QString &name)
{
    QDir().mkpath(screenshotDir());
    const QString path = screenshotDir() + QLatin1Char('/') + name + QStringLiteral(".png");
    const QImage image = capture();
    return !image.isNull() && image.save(path) ? path : QString();
}

bool AppUnderTest::waitUntil(const std::function<bool()> &done, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        if (done())
            return true;
        if (deadline.hasExpired())
            return false;
        QThread::msleep(kPollMs);
    }
}

int AppUnderTest::requestCount(const QString &suffix, const QByteArray &method) const
{
    int count = 0;
    for (const TestJson &r : m_backend.requests()) {
        const QString path = QString::fromStdString(r.value("path", std::string()));
        if (r.value("method", std::string()) == method.toStdString() && path.endsWith(suffix))
            ++count;
    }
    return count;
}

bool AppUnderTest::retryUntil(const std::function<void()> &act, const std::function<bool()> &done, int perAttemptMs,
                              int totalMs)
{
    const QDeadlineTimer deadline(totalMs);
    while (!deadline.hasExpired() && isRunning()) {
        act();
        if (waitUntil(done, perAttemptMs))
            return true;
    }
    return done();
}

bool AppUnderTest::signIn(const QString &phone)
{
    const int sendsBefore = requestCount(QStringLiteral("send_otp/"));
    // The phone field has the focus as soon as the screen shows; until then
    // (the splash screen) typed keys go nowhere, so the entry is repeated,
    // replacing what the field holds, until the back end sees the request.
    const bool sent = retryUntil(
        [&] {
            key(QStringLiteral("ctrl+a"));
            type(phone);
            key(QStringLiteral("Return"));
        },
        [&] { return requestCount(QStringLiteral("send_otp/")) > sendsBefore; }, 20000, kStartMs);
    if (!sent) {
        m_error = QStringLiteral("the one-time code was never asked for");
        return false;
    }
    const QString code = m_backend.latestCode(phone, kStepMs);
    if (code.isEmpty()) {
        m_error = QStringLiteral("the back end printed no one-time code");
        return false;
    }
    // The last digit sends the code and the organization list opens with the
    // first entry highlighted, which Return picks. Keys typed while the code
    // screen was still sliding in may have filled only some boxes (or sent a
    // mixed code), so each round first empties the boxes (Backspace moves back
    // one box at a time) and types the whole code again.
    const int loginsBefore = requestCount(QStringLiteral("login/"));
    const auto loggedIn = [&] { return requestCount(QStringLiteral("login/")) > loginsBefore; };
    const bool done = retryUntil(
        [&] {
            waitForStillPicture();
            for (int i = 0; i < 6; ++i)
                key(QStringLiteral("BackSpace"));
            const int verifiesBefore = requestCount(QStringLiteral("verify_otp/"));
            type(code);
            if (!waitUntil([&] { return requestCount(QStringLiteral("verify_otp/")) > verifiesBefore; }, 20000))
                return;
            waitForStillPicture();
            key(QStringLiteral("Return"));
        },
        loggedIn, 20000, kStartMs);
    if (!done) {
        m_error = QStringLiteral("the sign-in never reached the login");
        return false;
    }
    return isRunning();
}

void AppUnderTest::waitForStillPicture()
{
    // A screen sliding in changes from one capture to the next; a still one
    // (a second's countdown aside) does not. Only shortens retries.
    QImage last = capture();
    waitUntil(
        [&] {
            QThread::msleep(300);
            QImage now = capture();
            const bool still = now == last;
            last = std::move(now);
            return still;
        },
        10000);
}

int AppUnderTest::closeWindow()
{
    if (!m_app)
        return -1;
    m_x->requestClose(m_window.id);
    return m_app->waitForExit(kStepMs);
}

}  // namespace quorvel::test
