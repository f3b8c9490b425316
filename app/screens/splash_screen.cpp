/*
 * Shows a branded waiting screen while the session is restored, then hands over to the main or the
 * sign-in screen. The constructor builds the view and starts a timer, which runs
 * checkAuthStatus(). That coroutine works through the optional hooks in order and replaces the
 * splash only if it is still on top of its navigator. Errors thrown by the restore and live-data
 * hooks as standard exceptions are logged and do not stop the handover.
 */
#include "app/screens/splash_screen.h"

#include "app/theme/app_fonts.h"
#include "app/theme/css_color.h"
#include "app/utils/log.h"
#include "app/widgets/app_icons.h"
#include "app/widgets/app_logo.h"
#include "app/widgets/busy_indicator.h"
#include "app/widgets/navigator.h"

#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace quorvel {

SplashScreen::SplashScreen(SplashHooks hooks, QWidget *parent) : QWidget(parent), m_hooks(std::move(hooks))
{
    setObjectName(QStringLiteral("splashScreen"));
    setAttribute(Qt::WA_StyledBackground, true);
    setStyleSheet(QStringLiteral("QWidget#splashScreen { background: white; }"));
    auto *col = new QVBoxLayout(this);
    col->setSpacing(0);
    col->addStretch(1);

    auto *box = new QLabel(this);
    box->setObjectName(QStringLiteral("splashLogoBox"));
    box->setFixedSize(120, 120);
    box->setAlignment(Qt::AlignCenter);
    box->setStyleSheet(QStringLiteral("QLabel#splashLogoBox { background: black; border-radius: 20px; }"));
    const QPixmap logo = AppLogo::pixmap(60, devicePixelRatioF());
    // Falls back to a restaurant icon of the same size when no logo can be loaded.
    box->setPixmap(logo.isNull() ? AppIcons::pixmap(AppIcons::restaurant, 60, Qt::white, devicePixelRatioF()) : logo);
    col->addWidget(box, 0, Qt::AlignHCenter);
    col->addSpacing(32);

    auto *title = new QLabel(QStringLiteral("QUORVEL"), this);
    title->setObjectName(QStringLiteral("splashTitle"));
    title->setFont(AppFonts::restaurantTitle().withSize(32).font());
    title->setStyleSheet(QStringLiteral("color: black;"));
    col->addWidget(title, 0, Qt::AlignHCenter);
    col->addSpacing(8);

    auto *subtitle = new QLabel(QStringLiteral("Professional Restaurant Management"), this);
    subtitle->setObjectName(QStringLiteral("splashSubtitle"));
    subtitle->setFont(AppFonts::restaurantSubtitle().font());
    subtitle->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(QColor::fromRgba(0xFF757575))));
    col->addWidget(subtitle, 0, Qt::AlignHCenter);
    col->addSpacing(48);

    auto *spinner = new BusyIndicator(this);
    spinner->setColor(Qt::black);
    col->addWidget(spinner, 0, Qt::AlignHCenter);
    col->addStretch(1);

    // Nothing here reacts to input.
    setFocusPolicy(Qt::NoFocus);

    // The wait belongs to the screen: a screen closed before it ends (the
    // window shut during the splash) starts nothing and leaves nothing behind.
    QTimer::singleShot(std::max(0, m_hooks.delayMs), this, [this] {
        // The task starts at once and runs on after its handle is dropped; nothing waits for its
        // result.
        auto task = checkAuthStatus();
        Q_UNUSED(task);
    });
}

QCoro::Task<void> SplashScreen::checkAuthStatus()
{
    QPointer<SplashScreen> self(this);
    const SplashHooks hooks = m_hooks;  // the screen may go while we wait
    // True while the screen exists, has not handed over yet and is on top. `self` is tested first
    // because the other checks go through it.
    auto stillShown = [&self] {
        Navigator *nav = self ? Navigator::of(self) : nullptr;
        return self && !self->m_finished && nav && nav->top() == self.data();
    };
    if (!stillShown())
        co_return;
    // A failed restore is only logged; isSignedIn() then decides which screen follows.
    try {
        if (hooks.restoreSession)
            co_await hooks.restoreSession();
    } catch (const std::exception &e) {
        log::error(QStringLiteral("Failed to restore the session: ") + QString::fromUtf8(e.what()));
    }
    if (hooks.isSignedIn && hooks.isSignedIn()) {
        try {
            // The order matters when something fails: an exception from push messages also skips
            // the live orders, yet the main screen still opens. Without a stored organization id
            // live orders are not started.
            if (hooks.startPushMessages)
                co_await hooks.startPushMessages();
            std::optional<int64_t> org;
            if (hooks.storedOrganizationId)
                org = co_await hooks.storedOrganizationId();
            if (org && hooks.startLiveOrders)
                co_await hooks.startLiveOrders(*org);
        } catch (const std::exception &e) {
            log::error(QStringLiteral("Failed to start the session's live data: ") + QString::fromUtf8(e.what()));
        }
    }
    // Checked again because the screen may have been closed or covered during the waits above.
    if (!stillShown())
        co_return;
    Navigator *nav = Navigator::of(self);
    // Set before the signal and the replacement, so another run of this check ends at
    // stillShown().
    self->m_finished = true;
    // Chosen when the next screen is built.
    const bool signedIn = hooks.isSignedIn && hooks.isSignedIn();
    QWidget *next = signedIn ? (hooks.makeMainScreen ? hooks.makeMainScreen() : nullptr)
                             : (hooks.makeSignInScreen ? hooks.makeSignInScreen() : nullptr);
    // Emitted even when no next screen could be built; the splash then stays where it is.
    emit self->finished();
    if (next)
        nav->replace(next);
}

}  // namespace quorvel
