/*
 * Shows error and success messages in the snack bar host found from a screen, or logs a warning
 * when there is none. Withdrawal goes by the message text, so callers must pass exactly the text
 * they showed.
 */
#include "app/screens/sign_in/sign_in_feedback.h"

#include "app/theme/app_colors.h"
#include "app/utils/log.h"
#include "app/widgets/snack_bar_host.h"

namespace quorvel {

namespace {

void show(QWidget *screen, const QString &message, const QColor &background)
{
    SnackBarHost *host = SnackBarHost::of(screen);
    if (!host) {
        log::warning(QStringLiteral("No place to show: ") + message);
        return;
    }
    SnackBar bar;
    bar.message = message;
    bar.background = background;
    bar.floating = true;
    host->show(bar);
}

}  // namespace

void SignInFeedback::error(QWidget *screen, const QString &message)
{
    show(screen, message, AppColors::error());
}

void SignInFeedback::success(QWidget *screen, const QString &message)
{
    show(screen, message, AppColors::success());
}

void SignInFeedback::withdraw(QWidget *screen, const QString &message)
{
    SnackBarHost *host = SnackBarHost::of(screen);
    // The bar may have gone or given way to another, so its text is checked first.
    if (host && host->current() && host->current()->message == message)
        host->hideCurrent();
}

}  // namespace quorvel
