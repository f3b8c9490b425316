/*
 * Holds a widget at a corner of another by recomputing its position whenever an event may have
 * changed it. pin() resolves the reference and creates the placement as a child of the floating
 * widget; event filters then lead back to place(), which reads the current sizes and moves and
 * raises the widget.
 */
#include "app/widgets/floating_placement.h"

#include <QEvent>
#include <QWidget>

namespace quorvel {

FloatingPlacement *FloatingPlacement::pin(QWidget *floating, Qt::Corner corner, int horizontal, int vertical,
                                          QWidget *reference)
{
    // Returns null when there is nothing to pin or nothing to pin to; callers that keep the
    // pointer must allow for that.
    if (!floating)
        return nullptr;
    if (!reference)
        reference = floating->parentWidget();
    if (!reference)
        return nullptr;
    return new FloatingPlacement(floating, reference, corner, horizontal, vertical);
}

FloatingPlacement::FloatingPlacement(QWidget *floating, QWidget *reference, Qt::Corner corner, int horizontal,
                                     int vertical)
    : QObject(floating), m_floating(floating), m_reference(reference), m_corner(corner), m_horizontal(horizontal),
      m_vertical(vertical)
{
    reference->installEventFilter(this);
    floating->installEventFilter(this);
    // When the reference isn't the parent, a move or resize of the parent can also shift their
    // relative position, so it is watched too.
    if (QWidget *parent = floating->parentWidget(); parent && parent != reference)
        parent->installEventFilter(this);
    place();
}

void FloatingPlacement::setDistances(int horizontal, int vertical)
{
    m_horizontal = horizontal;
    m_vertical = vertical;
    place();
}

void FloatingPlacement::place()
{
    if (!m_floating || !m_reference)
        return;
    QWidget *parent = m_floating->parentWidget();
    if (!parent)
        return;
    const QSize size = m_floating->size();
    const bool right = m_corner == Qt::TopRightCorner || m_corner == Qt::BottomRightCorner;
    const bool bottom = m_corner == Qt::BottomLeftCorner || m_corner == Qt::BottomRightCorner;
    // Measured from the far edge for right corners: a reference 400 wide, a distance of 16 and a
    // widget 56 wide give x = 400 - 16 - 56 = 328.
    const int x = right ? m_reference->width() - m_horizontal - size.width() : m_horizontal;
    const int y = bottom ? m_reference->height() - m_vertical - size.height() : m_vertical;
    // move() expects the parent's coordinates. Going through global ones works even when the
    // reference is not an ancestor of the floating widget.
    const QPoint at = m_reference == parent ? QPoint(x, y) : parent->mapFromGlobal(m_reference->mapToGlobal(QPoint(x, y)));
    m_floating->move(at);
    m_floating->raise();
}

bool FloatingPlacement::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::Resize:
    case QEvent::Move:
    case QEvent::Show:
    case QEvent::LayoutRequest:
        // place() itself moves the floating widget, so reacting to that Move would call it again
        // from within. Its Resize still counts, because right and bottom corners depend on its
        // size.
        if (watched != m_floating || event->type() != QEvent::Move)
            place();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace quorvel
