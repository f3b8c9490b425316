#include "app/services/print_feedback.h"

#include "app/theme/app_colors.h"
#include "app/utils/app_exception.h"
#include "app/utils/log.h"
#include "app/utils/print_error.h"
#include "app/widgets/busy_indicator.h"
#include "app/widgets/modal_overlay.h"
#include "app/widgets/snack_bar_host.h"

#include <QHBoxLayout>

namespace quorvel::PrintFeedback {

void show(QWidget *anchor, const QString &message, const QColor &background, int durationMs)
{
    SnackBarHost *host = anchor ? SnackBarHost::of(anchor) : nullptr;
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
    if (const auto *print = dynamic_cast<const PrintError *>(&e))
        return QStringLiteral("Exception: ") + print->message();
    return exceptionText(e);
}

QString afterLastException(const QString &text)
{
    static const QString marker = QStringLiteral("Exception: ");
    const qsizetype at = text.lastIndexOf(marker);
    return at < 0 ? text : text.mid(at + marker.size());
}

ModalOverlay *openLoadingDialog(QWidget *anchor)
{
    auto *box = new QWidget;
    box->setObjectName(QStringLiteral("PrintLoadingDialog"));
    auto *layout = new QHBoxLayout(box);
    layout->setContentsMargins(24, 24, 24, 24);
    auto *ring = new BusyIndicator(box);
    ring->setColor(AppColors::primary());
    layout->addWidget(ring, 0, Qt::AlignCenter);
    ModalOverlay::Options options;
    options.barrierDismissible = false;
    options.escapeDismissible = false;
    options.maxContentWidth = 120;
    ModalOverlay *overlay = ModalOverlay::open(anchor, box, options);
    if (!overlay)
        delete box;
    return overlay;
}

}  // namespace quorvel::PrintFeedback
