/*
 * Lays a translucent panel with a spinning ring over a widget and swallows mouse clicks meant for
 * it. The cover is a child of that widget, watches it for resizes, and deletes itself when closed.
 */
#include "app/widgets/busy_cover.h"

#include "app/theme/app_colors.h"
#include "app/widgets/busy_indicator.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>

namespace quorvel {

BusyCover::BusyCover(QWidget *covered) : QWidget(covered)
{
    setAttribute(Qt::WA_DeleteOnClose);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    auto *ring = new BusyIndicator(this, 22, 3);
    ring->setColor(AppColors::primary());
    row->addWidget(ring, 0, Qt::AlignCenter);
    // Child coordinates start at the parent's corner, so rect() covers it exactly. `covered` must
    // not be null.
    setGeometry(covered->rect());
    covered->installEventFilter(this);
    // A child created after its parent is already visible stays hidden until shown explicitly.
    show();
    raise();
}

void BusyCover::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(AppColors::withOpacity(AppColors::getSurfaceColor(), 0.9));
    p.drawRoundedRect(QRectF(rect()), 12, 12);
}

void BusyCover::mousePressEvent(QMouseEvent *event)
{
    // QWidget ignores mouse presses by default, which would pass them on to the parent, here the
    // covered widget.
    event->accept();  // the covered widget is busy
}

void BusyCover::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
}

bool BusyCover::eventFilter(QObject *watched, QEvent *event)
{
    // Only the size matters: a move of the parent carries the cover along. The event isn't
    // consumed, so the parent still handles its own resize.
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    return QWidget::eventFilter(watched, event);
}

}  // namespace quorvel
