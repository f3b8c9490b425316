/*
 * Arranges items in wrapping rows, each at its size hint. One routine, doLayout(), serves both
 * heightForWidth(), which only measures, and setGeometry(), which also places, so the height
 * promised and the rows drawn agree. The layout owns its items and frees them when destroyed.
 */
#include "app/widgets/flow_layout.h"

#include <QWidget>

namespace quorvel {

FlowLayout::FlowLayout(QWidget *parent, int hSpacing, int vSpacing)
    : QLayout(parent), m_hSpacing(hSpacing), m_vSpacing(vSpacing)
{
    setContentsMargins(0, 0, 0, 0);
}

FlowLayout::~FlowLayout()
{
    while (QLayoutItem *item = takeAt(0))
        delete item;
}

void FlowLayout::addItem(QLayoutItem *item)
{
    m_items.append(item);
}

QLayoutItem *FlowLayout::takeAt(int index)
{
    // Null for an index out of range is what ends the destructor's loop once the list is empty.
    if (index < 0 || index >= m_items.size())
        return nullptr;
    return m_items.takeAt(index);
}

// Room for the largest single item plus margins, since the rest can wrap; sizeHint() gives the
// same value.
QSize FlowLayout::minimumSize() const
{
    QSize size;
    for (const QLayoutItem *item : m_items)
        size = size.expandedTo(item->minimumSize());
    const QMargins m = contentsMargins();
    return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

void FlowLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    doLayout(rect, false);
}

// Returns the height used, margins included. With width 100, spacing 8, no margins and three items
// of 40 x 20, the first two start at x = 0 and 48; the third would end at 136, so it wraps to y =
// 28 and the result is 48.
int FlowLayout::doLayout(const QRect &rect, bool testOnly) const
{
    const QMargins m = contentsMargins();
    const QRect area = rect.adjusted(m.left(), m.top(), -m.right(), -m.bottom());
    int x = area.x();
    int y = area.y();
    int lineHeight = 0;
    for (QLayoutItem *item : m_items) {
        // Hidden widgets take neither width nor spacing, so they leave no gap.
        if (item->widget() && item->widget()->isHidden())
            continue;
        const QSize hint = item->sizeHint();
        int nextX = x + hint.width() + m_hSpacing;
        // QRect::right() is one less than the true edge, hence the + 1: an item ending exactly at
        // the edge still fits. The lineHeight test keeps an item wider than the whole area from
        // leaving an empty row above it.
        if (nextX - m_hSpacing > area.right() + 1 && lineHeight > 0) {
            x = area.x();
            y = y + lineHeight + m_vSpacing;
            nextX = x + hint.width() + m_hSpacing;
            lineHeight = 0;
        }
        if (!testOnly)
            item->setGeometry(QRect(QPoint(x, y), hint));
        x = nextX;
        lineHeight = qMax(lineHeight, hint.height());
    }
    // `y` already includes the top margin; subtracting rect.y() makes the height independent of
    // where the layout sits.
    return y + lineHeight - rect.y() + m.bottom();
}

}  // namespace quorvel
