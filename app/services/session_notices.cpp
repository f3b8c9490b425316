/*
 * Shows snack bars for failed calls and failed preference writes, and signs the user out when the
 * session has expired. Each method asks the navigator source anew and shows nothing when there is
 * no navigator. An expiry notice gets a number that its button and its timer both hand to
 * startSignOut(), which acts on the first of them. The pending flag stays set until that sign-out
 * ends, holding back further expiry notices.
 */
#include "app/services/session_notices.h"

#include "app/theme/app_colors.h"
#include "app/utils/log.h"
#include "app/widgets/app_icons.h"
#include "app/widgets/navigator.h"
#include "app/widgets/snack_bar_host.h"

#include <QTimer>

namespace quorvel {

namespace {

// A floating warning with a title and a "Dismiss" button, in white on
// `background`.
SnackBar dismissibleWarning(const QString &title, const QString &message, const QColor &background, int durationMs)
{
    SnackBar bar;
    bar.title = title;
    bar.message = message;
    bar.icon = AppIcons::warning;
    bar.iconSize = 20;
    bar.background = background;
    bar.foreground = Qt::white;
    bar.floating = true;
    bar.margin = 16;
    bar.durationMs = durationMs;
    // No onAction is set, so the button carries no work of its own.
    bar.actionLabel = QStringLiteral("Dismiss");
    bar.actionColor = Qt::white;
    return bar;
}

}  // namespace

SessionNotices::SessionNotices(NavigatorSource navigator, SignOut signOut, QObject *parent)
    : QObject(parent), m_navigator(std::move(navigator)), m_signOut(std::move(signOut))
{
}

bool SessionNotices::hasMountedContext() const
{
    Navigator *nav = m_navigator ? m_navigator() : nullptr;
    // A navigator without a top screen does not count as mounted.
    return nav && nav->top();
}

void SessionNotices::showSessionExpired()
{
    if (m_pending)
        return;  // this session's sign-out is already on its way
    Navigator *nav = m_navigator ? m_navigator() : nullptr;
    if (!nav)
        return;
    // Set before anything is shown, so a second expiry arriving from here on returns at the top.
    m_pending = true;
    // Numbers start at 1, above the initial m_signedOutNotice of 0, so the first notice can sign
    // out.
    const int notice = ++m_notices;
    // The snack bar may outlive this object; its button then finds a null pointer and does
    // nothing.
    QPointer<SessionNotices> self(this);
    try {
        SnackBar bar;
        bar.message = QStringLiteral("Session expired. Redirecting to login...");
        bar.icon = AppIcons::warning;
        bar.iconSize = 20;
        bar.background = QColor::fromRgba(0xFFFF9800);
        bar.foreground = Qt::white;
        bar.floating = true;
        bar.durationMs = 3000;
        bar.actionLabel = QStringLiteral("Login Now");
        bar.actionColor = Qt::white;
        bar.onAction = [self, notice] {
            if (self)
                self->startSignOut(notice);
        };
        nav->snackBars()->show(bar);
    } catch (...) {
        // The notice is a courtesy; the sign-out below still follows.
    }
    QPointer<Navigator> navGuard(nav);
    QTimer::singleShot(signOutDelayMs, this, [self, notice, navGuard] {
        if (self && navGuard)
            self->startSignOut(notice);
    });
}

void SessionNotices::startSignOut(int notice)
{
    // Whichever comes first of "Login Now" and the timer signs out.
    if (m_signedOutNotice >= notice)
        return;
    // Recorded before the sign-out starts. If "Login Now" is pressed for notice 1, this becomes 1,
    // and the timer's later call with 1 returns at the check above.
    m_signedOutNotice = notice;
    ++m_signOuts;
    QPointer<SessionNotices> self(this);
    // The lambda captures nothing: its parameters are copied into the coroutine, so they stay
    // valid after startSignOut() has returned.
    auto run = [](QPointer<SessionNotices> self, SignOut signOut) -> QCoro::Task<void> {
        try {
            if (signOut)
                co_await signOut();
        } catch (const std::exception &e) {
            log::error(QStringLiteral("Sign-out failed: ") + QString::fromUtf8(e.what()));
        } catch (...) {
            log::error(QStringLiteral("Sign-out failed"));
        }
        // This object may have been destroyed while the sign-out was awaited, so its members are
        // touched only after this check.
        if (!self)
            co_return;
        // Reached after a failed or unset sign-out too, so a later expiry can show a notice again.
        // Cleared before the signal, so its receivers already see no sign-out pending.
        self->m_pending = false;
        emit self->signOutFinished();
    };
    // The coroutine goes on by itself when this task object is dropped; signOutFinished() tells of
    // its end.
    auto task = run(self, m_signOut);
    Q_UNUSED(task);
}

void SessionNotices::showInvalidData(const QString &userFriendlyMessage)
{
    Navigator *nav = m_navigator ? m_navigator() : nullptr;
    if (!nav)
        return;
    // An exception while showing the message is dropped, so it does not reach the code reporting
    // the invalid data.
    try {
        nav->snackBars()->show(dismissibleWarning(QStringLiteral("Invalid Data"), userFriendlyMessage,
                                                  QColor::fromRgba(0xFFF57C00), 3000));
    } catch (...) {
    }
}

void SessionNotices::showUnexpectedError(const QString &description)
{
    Navigator *nav = m_navigator ? m_navigator() : nullptr;
    if (!nav)
        return;
    try {
        nav->snackBars()->show(dismissibleWarning(
            QStringLiteral("Something went wrong"),
            QStringLiteral("That action did not complete (%1). Please try again.").arg(description), AppColors::error(),
            5000));
    } catch (...) {
    }
}

void SessionNotices::showNotSaved(const StorageManager::WriteFailure &failure)
{
    using Kind = StorageManager::WriteFailure::Kind;
    if (failure.kind == Kind::SignOut)
        return;
    Navigator *nav = m_navigator ? m_navigator() : nullptr;
    if (!nav)
        return;
    const bool session = failure.kind == Kind::Session;
    // The timer is invalid until the first notice, so that one is not held back.
    const bool onScreen = m_notSavedShown.isValid() && m_notSavedShown.elapsed() < notSavedDurationMs;
    // A setting failure at 0 s followed by a sign-in failure at 3 s shows both; another setting
    // failure at 5 s is then held back, as the sign-in notice counts as on screen until 11 s.
    if (onScreen && (m_notSavedWasSession || !session))
        return;
    m_notSavedShown.start();
    m_notSavedWasSession = session;
    try {
        const QString title = session ? QStringLiteral("Sign-in not saved") : QStringLiteral("Setting not saved");
        const QString message =
            session ? QStringLiteral("You are signed in, but this computer could not save the sign-in: %1. "
                                     "You will have to sign in again the next time the app starts.")
                          .arg(failure.reason)
                    : QStringLiteral("This computer could not save the change: %1. "
                                     "It holds only until the app is closed.")
                          .arg(failure.reason);
        nav->snackBars()->show(dismissibleWarning(title, message, AppColors::error(), notSavedDurationMs));
    } catch (...) {
    }
}

}  // namespace quorvel
