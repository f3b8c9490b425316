/*
 * Shows print results as floating snack bars, turns exceptions into text and puts a cover over a
 * widget while a print runs. success and failure choose the colour and go through the widget form
 * of show, which looks up the host and passes it to the other form. Without an anchor or a host
 * the message goes to the log, so callers need no check of their own.
 */
#include "app/services/print_feedback.h"

#include "app/theme/app_colors.h"
#include "app/utils/app_exception.h"
#include "app/utils/log.h"
#include "app/utils/print_error.h"
#include "app/widgets/busy_cover.h"
#include "app/widgets/snack_bar_host.h"

namespace quorvel::PrintFeedback {

void show(QWidget *anchor, const QString &message, const QColor &background, int durationMs)
{
    show(anchor ? SnackBarHost::of(anchor) : nullptr, message, background, durationMs);
}

void show(SnackBarHost *host, const QString &message, const QColor &background, int durationMs)
{
    if (!host) {
        log::warning(QStringLiteral("No place to show: ") + message);
        return;
    }
    SnackBar bar;
    bar.message = message;
    bar.background = background;
    bar.durationMs = durationMs;
    bar.floating = true;
    host->show(bar);
}

void success(QWidget *anchor, const QString &message, int durationMs)
{
    show(anchor, message, AppColors::success(), durationMs);
}

void failure(QWidget *anchor, const QString &message, int durationMs)
{
    show(anchor, message, AppColors::error(), durationMs);
}

QString failureText(const std::exception &e)
{
    // The prefix must stay equal to the marker in afterLastException, which cuts it off again.
    if (const auto *print = dynamic_cast<const PrintError *>(&e))
        return QStringLiteral("Exception: ") + print->message();
    return exceptionText(e);
}

QString afterLastException(const QString &text)
{
    static const QString marker = QStringLiteral("Exception: ");
    // Searching from the end drops nested prefixes in one step: "Exception: Exception: No paper"
    // becomes "No paper".
    const qsizetype at = text.lastIndexOf(marker);
    return at < 0 ? text : text.mid(at + marker.size());
}

QWidget *showBusy(QWidget *anchor)
{
    // A missing anchor gives null, so callers must test the result before they close it.
    if (!anchor)
        return nullptr;
    auto *cover = new BusyCover(anchor);
    cover->setObjectName(QStringLiteral("PrintBusyCover"));
    return cover;
}

}  // namespace quorvel::PrintFeedback
