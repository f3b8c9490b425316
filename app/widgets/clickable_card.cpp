/*
 * Turns a left release inside the frame into a call of `onClick`, if one is set.
 */
#include "app/widgets/clickable_card.h"

#include <QMouseEvent>

namespace quorvel {

ClickableCard::ClickableCard(QWidget *parent) : QFrame(parent) {}

void ClickableCard::mouseReleaseEvent(QMouseEvent *event)
{
    // A release after dragging out still arrives here, hence the bounds check. The frame is used
    // again after onClick(), so a handler that removes the card should use deleteLater().
    if (event->button() == Qt::LeftButton && onClick && rect().contains(event->position().toPoint()))
        onClick();
    QFrame::mouseReleaseEvent(event);
}

}  // namespace quorvel
