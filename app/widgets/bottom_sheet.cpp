/*
 * Wraps the caller's content in a rounded frame and opens it in a ModalOverlay placed at the
 * bottom. The content becomes a child of the frame, and the overlay's closing is reported through
 * onClosed.
 */
#include "app/widgets/bottom_sheet.h"

#include "app/theme/app_colors.h"
#include "app/theme/css_color.h"
#include "app/theme/theme_follow.h"

#include <QFrame>
#include <QVBoxLayout>

namespace quorvel {

ModalOverlay *BottomSheet::show(QWidget *anchor, QWidget *content, std::function<void(const QVariant &)> onClosed,
                                bool dismissible)
{
    auto *sheet = new QFrame;
    // The style sheet selects by this name, so the rounded background stays off frames within the
    // content.
    sheet->setObjectName(QStringLiteral("bottomSheet"));
    sheet->setAttribute(Qt::WA_StyledBackground, true);
    setThemedStyleSheet(sheet, [=] { return QStringLiteral("QFrame#bottomSheet { background: %1; border-top-left-radius: 16px;"
                                        " border-top-right-radius: 16px; }")
                             .arg(cssColor(AppColors::getSurfaceColor())); });
    auto *col = new QVBoxLayout(sheet);
    col->setContentsMargins(16, 16, 16, 16);
    col->addWidget(content);
    ModalOverlay::Options options;
    options.placement = ModalOverlay::Placement::Bottom;
    // One flag governs both ways out; with false, the content itself has to close the overlay.
    options.barrierDismissible = dismissible;
    options.escapeDismissible = dismissible;
    ModalOverlay *overlay = ModalOverlay::open(anchor, sheet, options, std::move(onClosed));
    // Without an overlay the frame has no owner. Deleting it deletes the content too, so after a
    // null return the caller must not touch the content.
    if (!overlay)
        delete sheet;
    return overlay;
}

}  // namespace quorvel
