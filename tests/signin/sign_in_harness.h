#pragma once

// The sign-in screens in a navigator, driven offscreen, with a real session
// holder talking to the local back end (or to nothing at all).
#include "app/api/api_client.h"
#include "app/app_scope.h"
#include "app/providers/auth_provider.h"
#include "app/screen_registry.h"
#include "app/screens/main_screen.h"
#include "app/screens/sign_in/otp_phone_screen.h"
#include "app/screens/sign_in/otp_verification_screen.h"
#include "app/screens/sign_in/user_onboarding_screen.h"
#include "app/utils/storage_manager.h"
#include "app/widgets/animations.h"
#include "app/widgets/modal_overlay.h"
#include "app/widgets/navigator.h"
#include "app/widgets/organization_selector_content.h"
#include "app/widgets/snack_bar_host.h"
#include "tests/support/test_env.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRegularExpression>
#include <QThread>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace quorvel::test {

// Runs the event loop until `done` holds or `timeoutMs` passes.
inline bool waitFor(const std::function<bool()> &done, int timeoutMs = 20000)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QThread::msleep(2);
    }
    return true;
}

// Runs the event loop for `ms`, to show that something does not happen.
inline void idle(int ms)
{
    QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
}

// The process-wide back-end client reads its address once, on first use, so
// a test binary's cases each run in their own process (as ctest runs them).
// Returns false when the client already points elsewhere.
inline bool pointClientAt(const QString &baseUrl)
{
    static bool created = false;
    if (!created) {
        qputenv("QUORVEL_BACKEND_BASE_URL", baseUrl.toUtf8());
        created = true;
    }
    QString expected = baseUrl;
    if (!expected.endsWith(QLatin1Char('/')))
        expected += QLatin1Char('/');
    return globalApiClient().baseUrl() == expected;
}

struct SignInWorld {
    QString folder = makeScratchDir(QStringLiteral("signin"));
    AppScope scope;
    std::unique_ptr<AuthProvider> auth;
    Navigator nav;
    int mainScreensMade = 0;

    explicit SignInWorld(int width = 420, int height = 820)
    {
        Animations::setEnabled(false);
        StorageManager::resetInstance(folder);
        auth = std::make_unique<AuthProvider>();
        auth->setDeviceInfoSource([]() -> QCoro::Task<AuthProvider::DeviceInfo> {
            co_return AuthProvider::DeviceInfo{QStringLiteral("test-device-1"), QStringLiteral("Till 1"),
                                               QStringLiteral("Windows")};
        });
        nav.resize(width, height);
        nav.show();
        nav.activateWindow();
        QApplication::setActiveWindow(&nav);
    }

    ~SignInWorld()
    {
        for (ModalOverlay *o : ModalOverlay::openOverlays(&nav))
            o->close();
        nav.snackBars()->clear();
    }

    SignInContext context()
    {
        SignInContext c;
        c.auth = auth.get();
        c.makeMainScreen = [this]() -> QWidget * {
            ++mainScreensMade;
            return new MainScreen([this](const TabArgs &a) { return ScreenRegistry::makeTabScreen(scope, a); }, {});
        };
        return c;
    }

    OtpPhoneScreen *openPhoneScreen()
    {
        auto *screen = new OtpPhoneScreen(context());
        nav.push(screen);
        return screen;
    }

    template <class T>
    T *top() const
    {
        return qobject_cast<T *>(nav.top());
    }

    template <class T>
    T *waitForTop(int timeoutMs = 20000)
    {
        waitFor([this] { return top<T>() != nullptr; }, timeoutMs);
        return top<T>();
    }

    // The message of the snack bar on screen, waiting for one to appear.
    QString waitForSnack(int timeoutMs = 20000)
    {
        waitFor([this] { return nav.snackBars()->isShowing(); }, timeoutMs);
        const auto bar = nav.snackBars()->current();
        return bar ? bar->message : QString();
    }
    QColor snackColor() const
    {
        const auto bar = nav.snackBars()->current();
        return bar ? bar->background : QColor();
    }
    void clearSnacks() { nav.snackBars()->clear(); }

    OrganizationSelectorContent *waitForSheet(int timeoutMs = 20000)
    {
        OrganizationSelectorContent *found = nullptr;
        waitFor(
            [&] {
                for (ModalOverlay *o : ModalOverlay::openOverlays(&nav)) {
                    if (!o->isClosed() && o->content())
                        found = o->content()->findChild<OrganizationSelectorContent *>();
                    if (found)
                        return true;
                }
                return false;
            },
            timeoutMs);
        return found;
    }

    bool sheetOpen() const
    {
        for (ModalOverlay *o : ModalOverlay::openOverlays(&nav))
            if (!o->isClosed())
                return true;
        return false;
    }

    // Types into whatever has the keyboard focus, one key at a time.
    static void typeIntoFocus(const QString &text)
    {
        for (const QChar c : text) {
            QWidget *focused = QApplication::focusWidget();
            ASSERT_NE(focused, nullptr) << "nothing has the focus";
            QTest::keyClick(focused, c.toLatin1());
            QCoreApplication::processEvents();
        }
    }
};

// Types `text` into `widget` as key presses carrying each character, so that
// characters outside Latin-1 (other scripts' digits) arrive as typed.
inline void sendText(QWidget *widget, const QString &text)
{
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &release);
    }
}

// How many one-time codes the back end has printed for `phone`, and the code
// printed after the first `before` ones.
inline int codeCount(const QString &log, const QString &phone)
{
    const QRegularExpression re(QStringLiteral("One-time code for %1: (\\d{6})").arg(phone));
    int n = 0;
    for (auto it = re.globalMatch(log); it.hasNext(); it.next())
        ++n;
    return n;
}

inline QString nthCode(const QString &log, const QString &phone, int n)
{
    const QRegularExpression re(QStringLiteral("One-time code for %1: (\\d{6})").arg(phone));
    int i = 0;
    for (auto it = re.globalMatch(log); it.hasNext();) {
        const auto m = it.next();
        if (i++ == n)
            return m.captured(1);
    }
    return QString();
}

}  // namespace quorvel::test
