#pragma once

#include "tests/host/host_process.h"
#include "tests/host/x_display.h"
#include "tests/host/xvfb_server.h"
#include "tests/support/local_backend.h"

#include <QImage>
#include <QPoint>
#include <QSize>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

namespace quorvel::test {

// The real bin/quorvel on a private Xvfb, pointed at a LocalBackend (and the
// emulator it writes to), with a scratch HOME and XDG folders. It is driven
// as a user drives it: keys and clicks through xdotool (XTEST), with the
// pointer kept inside the window, since without a window manager X gives the
// keyboard to the window under the pointer. Every wait polls real state (the
// back end's request log, the window's pixels) with a generous limit.
class AppUnderTest {
public:
    // Generous limits: CI may run this on two loaded cores.
    static constexpr int kStartMs = 120000;
    static constexpr int kStepMs = 60000;

    explicit AppUnderTest(LocalBackend &backend);
    ~AppUnderTest();

    static bool xdotoolInstalled();

    // Starts Xvfb and the program and waits for its window; false (with
    // error()) when either cannot start.
    bool start();
    QString error() const { return m_error; }
    bool isRunning();
    QString output() const;

    uint32_t window() const { return m_window.id; }
    QRect geometry() const { return m_window.geometry; }

    // Input, in window coordinates for the pointer.
    bool key(const QString &keys);
    bool type(const QString &text);
    bool click(QPoint windowPos);
    bool resize(QSize size);

    // The window's pixels now, and a copy saved as <name>.png in the run's
    // screenshot folder (kept after the run for looking at failures).
    QImage capture();
    QString screenshot(const QString &name);
    static QString screenshotDir();

    // Waits (at most 10 s) until two captures in a row match: a screen
    // sliding in or loading has settled. Only saves retries.
    void waitForStillPicture();

    // Polls `done` until it holds or `timeoutMs` passes.
    static bool waitUntil(const std::function<bool()> &done, int timeoutMs);
    // How many requests the back end has seen to a path ending in `suffix`.
    int requestCount(const QString &suffix, const QByteArray &method = "POST") const;

    // The whole one-time-code sign-in through the screens; true once the
    // back end has answered the login and the window is still up.
    bool signIn(const QString &phone);

    // Asks the window to close as a window manager's close button does and
    // returns the exit code (-1 when it did not end).
    int closeWindow();

private:
    bool xdotool(const QStringList &arguments);
    // Repeats `act` until `done` holds; each attempt waits `perAttemptMs`.
    bool retryUntil(const std::function<void()> &act, const std::function<bool()> &done, int perAttemptMs,
                    int totalMs);

    LocalBackend &m_backend;
    QString m_scratch;
    std::unique_ptr<XvfbServer> m_xvfb;
    std::unique_ptr<XDisplay> m_x;
    std::unique_ptr<HostProcess> m_app;
    XDisplay::Window m_window;
    QString m_error;
};

}  // namespace quorvel::test
