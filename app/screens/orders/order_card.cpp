/*
 * Draws one order as a self-painted widget and turns mouse input on it into callbacks. setData()
 * and resizing lead to relayout(), which stores the rectangles of computeLayout(); painting,
 * clicks and swipes all read these, so what is seen and what is hit agree. Scroll position,
 * expanded list, indicators and the items with a request out live in the shared OrderCardState,
 * not in the widget. Item changes go out through coroutines that may finish after the card is
 * gone, so they work on copies and check a QPointer first.
 */
#include "app/screens/orders/order_card.h"

#include "app/screens/orders/order_card_presenter.h"
#include "app/screens/orders/order_cancel_dialogs.h"
#include "app/theme/app_colors.h"
#include "app/widgets/app_icons.h"
#include "app/widgets/animations.h"

#include <QEasingCurve>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace quorvel {

namespace {

constexpr char16_t kCancelGlyph = 0xe5c9;  // a cross in a circle

// Sizes are in pixels. computeLayout() adds them up, and paintRow() and indicatorRect() use
// kRowHeight and kIndicatorWidth again, so a changed value moves drawing and hit areas together.
constexpr int kPad = 12;
constexpr int kNotchHeight = 22;
constexpr int kHeaderHeight = 22;
constexpr int kChipHeight = 22;
constexpr int kLine = 18;
constexpr int kFinalLine = 28;
constexpr int kRowHeight = 30;
constexpr int kOrderedByHeight = 14;
constexpr int kRowGap = 2;
constexpr int kToggleHeight = 26;
constexpr int kActionsHeight = 36;
constexpr int kIndicatorWidth = 108;
constexpr int kStampRadius = 38;   // the stamp's outer ring
constexpr double kStampPen = 3.0;  // and its width
// One source for the label, because stampRect() has to measure the same text that paintEvent()
// draws.
QString qrButtonText() { return QStringLiteral("▦ Show Payment QR"); }

// Sized in pixels rather than points, so the text keeps its proportion to the fixed pixel heights
// of the layout.
QFont fontOf(int pixelSize, bool bold = false, bool italic = false)
{
    QFont f;
    f.setPixelSize(pixelSize);
    f.setBold(bold);
    f.setItalic(italic);
    return f;
}

// The half-pixel inset puts the 1-pixel outline on whole pixels, and a radius of half the height
// rounds the ends fully. The painter keeps the chip's pen, brush and font, so callers set their
// own before they draw on.
void drawChip(QPainter &p, const QRect &r, const QString &text, const QColor &color, int pixelSize)
{
    p.setPen(QPen(AppColors::withOpacity(color, 0.4), 1));
    p.setBrush(AppColors::withOpacity(color, 0.15));
    p.drawRoundedRect(QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5), r.height() / 2.0, r.height() / 2.0);
    p.setPen(color);
    p.setFont(fontOf(pixelSize, true));
    p.drawText(r, Qt::AlignCenter, text);
}

// Must measure with the same bold font as drawChip(). The extra 18 leaves 9 pixels on each side: a
// text 40 wide gives a chip 58 wide.
int chipWidth(const QString &text, int pixelSize)
{
    return QFontMetrics(fontOf(pixelSize, true)).horizontalAdvance(text) + 18;
}

QString liveStatus(const OrderCardData &d)
{
    return d.order.status;
}

}  // namespace

// The state must not be null: layout, painting and input use it without a check. The one spring
// animation serves the order swipe and the item swipes; springBack() connects it anew for each
// run.
OrderCard::OrderCard(std::shared_ptr<OrderCardState> state, Callbacks callbacks, QWidget *parent)
    : QWidget(parent), m_state(std::move(state)), m_callbacks(std::move(callbacks))
{
    setObjectName(QStringLiteral("orderCard"));
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    setMouseTracking(false);
    m_spring = new QVariantAnimation(this);
    m_spring->setEasingCurve(QEasingCurve::OutCubic);
}

OrderCard::~OrderCard() = default;

void OrderCard::setData(const OrderCardData &data)
{
    // Equal data ends here, but the first call goes through even if it equals the default data, so
    // that the card gets a layout and a height.
    if (m_hasData && data == m_data)
        return;
    m_hasData = true;
    // Has to be compared before m_data is overwritten, as the old flag is gone afterwards.
    const bool loadingChanged = data.loading != m_data.loading;
    m_data = data;
    syncIndicators();
    if (loadingChanged) {
        // The animation is made for the first loading state and reused for later ones; a loop
        // count of -1 runs it until stop(). With animations off none is started, and
        // paintShimmer() draws a still band.
        if (m_data.loading && Animations::enabled()) {
            if (!m_shimmer) {
                m_shimmer = new QVariantAnimation(this);
                m_shimmer->setStartValue(0.0);
                m_shimmer->setEndValue(1.0);
                m_shimmer->setDuration(1200);
                m_shimmer->setLoopCount(-1);
                connect(m_shimmer, &QVariantAnimation::valueChanged, this, [this] { update(); });
            }
            m_shimmer->start();
        } else if (m_shimmer) {
            m_shimmer->stop();
        }
    }
    relayout();
}

// A known item goes through update(), which may keep an optimistic served; making a new indicator
// each time would lose it. The status passed on is the one rowStatus() derives from item and
// order, the same that the layout's rows carry.
void OrderCard::syncIndicators()
{
    for (const OrderItem &item : m_data.items) {
        const QString status = OrderCardPresenter::rowStatus(item, liveStatus(m_data));
        auto it = m_state->indicators.find(item.id);
        if (it == m_state->indicators.end())
            m_state->indicators.emplace(item.id, ItemStatusFlowIndicator(status));
        else
            it->second.update(status, m_state->updatingItems.contains(item.id));
    }
}

// In list form the card sets its own height; in grid form it takes the height it is given and
// scrolls its items. A switch therefore needs a new layout, not just a repaint.
void OrderCard::setGridForm(bool grid)
{
    if (m_grid == grid)
        return;
    m_grid = grid;
    relayout();
}

// A repaint is enough: compact changes only fonts, chips and notch in paintEvent(), and
// computeLayout() does not know about it.
void OrderCard::setCompact(bool compact)
{
    if (m_compact == compact)
        return;
    m_compact = compact;
    update();
}

void OrderCard::setHighlight(std::optional<double> value)
{
    if (m_highlight == value)
        return;
    m_highlight = value;
    update();
}

// Uses only its arguments, not the data of a card. The -1 selects the list form, in which the
// scroll offset plays no part.
int OrderCard::listHeight(const OrderCardData &data, const OrderCardState &state, int width)
{
    return computeLayout(data, state, width, -1, 0).height;
}

// Stacks the parts from top to bottom, with y as the next free position. An absent part keeps an
// invalid rectangle, which painting skips and no click can hit. With a negative gridHeight the
// content decides the height; otherwise the height is given and the item area takes what the other
// parts leave.
OrderCard::Layout OrderCard::computeLayout(const OrderCardData &data, const OrderCardState &state, int width, int gridHeight, int itemScroll)
{
    using namespace OrderCardPresenter;
    Layout l;
    const int w = width - 2 * kPad;
    // The notch hangs 22 pixels down from the top edge, so with one the header starts at 12 + 16 =
    // 28, leaving 6 below the notch. Without one it starts at 12.
    int y = kPad + (notchText(data.order.tableNumber) ? kNotchHeight - 6 : 0);
    l.header = QRect(kPad, y, w, kHeaderHeight);
    y += kHeaderHeight + 4;
    l.chips = QRect(kPad, y, w, kChipHeight);
    y += kChipHeight + 6;
    if (data.order.userName && !data.order.userName->isEmpty()) {
        l.customer = QRect(kPad, y, w, kLine);
        y += kLine + 2;
    }
    // The first line (subtotal and tax) exists whenever the totals do.
    if (data.totals) {
        l.info1 = QRect(kPad, y, w, kLine);
        y += kLine;
    }
    l.info2 = QRect(kPad, y, w, kLine);
    y += kLine;
    l.info3 = QRect(kPad, y, w, kFinalLine);
    // The button takes the right 150 pixels of the final line and is 26 high in a line of 28. For
    // other statuses the rectangle stays invalid, and stampRect() then has nothing to avoid.
    if (data.order.status == QLatin1String("accepted") || data.order.status == QLatin1String("paid"))
        l.qrButton = QRect(kPad + w - 150, y + 1, 150, kFinalLine - 2);
    y += kFinalLine + 6;

    // What follows the items, measured first so that the grid form knows
    // how much height the item list gets.
    int tail = 0;
    const bool hasCredits = data.order.earnedCredits > 0;
    if (hasCredits)
        tail += kLine + 4;
    const auto actions = availableActions(data.order.status);
    if (!actions.empty())
        tail += kActionsHeight + 8;
    // With credits and action buttons the tail is 22 + 44 + 12 = 78 pixels, without them just the
    // 12 of padding. A new part below the items has to be counted here too, or it runs past the
    // bottom in grid form.
    tail += kPad;

    l.itemsHeading = QRect(kPad, y, w, kLine + 2);
    y += kLine + 6;
    const std::vector<OrderItem> sorted = sortItemsByNewness(data.items, data.order.createdOn);
    const int count = static_cast<int>(sorted.size());
    const int itemsTop = y;
    // 30 pixels, or 44 when the line with the person who ordered is shown.
    auto rowHeight = [&](const OrderItem &item) {
        return kRowHeight + (showsOrderedBy(item, data.order) ? kOrderedByHeight : 0);
    };
    if (gridHeight < 0) {
        const int visible = listVisibleRows(count, state.showAll);
        const QString toggle = toggleText(count, state.showAll);
        for (int i = 0; i < count; ++i) {
            if (i >= visible)
                break;
            // The toggle stands between the second and third row, so it keeps its place when the
            // list is expanded instead of moving to the end.
            if (i == 2 && !toggle.isEmpty()) {
                l.toggle = QRect(kPad, y, w, kToggleHeight);
                y += kToggleHeight;
            }
            Row row{sorted[i], rowStatus(sorted[i], data.order.status), isItemNew(sorted[i], data.order.createdOn),
                    showsOrderedBy(sorted[i], data.order), QRect(kPad, y, w, rowHeight(sorted[i]))};
            y += row.rect.height() + kRowGap;
            l.rows.push_back(std::move(row));
        }
        // Fewer than three rows were laid out, so the loop did not get to the toggle's place; it
        // goes below the last row.
        if (!toggle.isEmpty() && !l.toggle.isValid()) {
            l.toggle = QRect(kPad, y, w, kToggleHeight);
            y += kToggleHeight;
        }
        if (count == 0)
            y += kLine;
        l.itemsArea = QRect(kPad, itemsTop, w, y - itemsTop);
    } else {
        // The list gets what is left between the parts above and below, but at least one row's
        // height. Example: a height of 400, items from 170 and a tail of 78 leave 152.
        const int areaHeight = std::max(kRowHeight, gridHeight - tail - itemsTop);
        l.itemsArea = QRect(kPad, itemsTop, w, areaHeight);
        // All rows are laid out, moved up by the scroll, so some lie outside itemsArea. Painting
        // clips them, and rowAt() and handleClick() test the area as well; otherwise a
        // scrolled-out row would react to a press on another part of the card.
        int ry = itemsTop - itemScroll;
        for (const OrderItem &item : sorted) {
            Row row{item, rowStatus(item, data.order.status), isItemNew(item, data.order.createdOn),
                    showsOrderedBy(item, data.order), QRect(kPad, ry, w, rowHeight(item))};
            ry += row.rect.height() + kRowGap;
            l.rows.push_back(std::move(row));
        }
        y = itemsTop + areaHeight;
    }
    y += 4;
    if (hasCredits) {
        l.credits = QRect(kPad, y, w, kLine);
        y += kLine + 4;
    }
    if (!actions.empty()) {
        y += 4;
        l.actions = QRect(kPad, y, w, kActionsHeight);
        const int n = static_cast<int>(actions.size());
        // Equal widths with 8 pixels between. Example: w = 276 and three buttons give (276 - 16) /
        // 3 = 86; the 2 pixels left over stay at the right end.
        const int bw = (w - (n - 1) * 8) / n;
        for (int i = 0; i < n; ++i)
            l.actionRects.emplace_back(actions[i].value, QRect(kPad + i * (bw + 8), y, bw, kActionsHeight));
        y += kActionsHeight + 4;
    }
    l.height = gridHeight < 0 ? y + kPad : gridHeight;
    return l;
}

void OrderCard::relayout()
{
    if (m_grid) {
        // A first pass without scroll gives the content height and the area, which the clamp needs
        // before the real layout. Six rows of 30 with their gaps make 192, so an area of 120
        // allows a scroll of at most 72. The clamp also pulls the stored scroll back when items
        // went away or the card grew.
        const Layout probe = computeLayout(m_data, *m_state, width(), height(), 0);
        int content = 0;
        for (const Row &r : probe.rows)
            content += r.rect.height() + kRowGap;
        const int maxScroll = std::max(0, content - probe.itemsArea.height());
        m_state->itemScroll = std::clamp(m_state->itemScroll, 0, maxScroll);
    }
    m_layout = computeLayout(m_data, *m_state, width(), m_grid ? height() : -1, m_grid ? m_state->itemScroll : 0);
    if (!m_grid && height() != m_layout.height) {
        // setFixedHeight() can lead back here through resizeEvent(); the height matches by then,
        // so the nested call neither sets nor announces it again. The first height is not
        // announced, only later changes are.
        const bool first = !m_heightSet;
        m_heightSet = true;
        setFixedHeight(m_layout.height);
        if (!first)
            emit naturalHeightChanged();
    }
    update();
}

void OrderCard::resizeEvent(QResizeEvent *)
{
    relayout();
}

QRect OrderCard::actionRect(const QString &value) const
{
    for (const auto &[v, r] : m_layout.actionRects)
        if (v == value)
            return r;
    return {};
}

QRect OrderCard::itemRowRect(int64_t itemId) const
{
    for (const Row &r : m_layout.rows)
        if (r.item.id == itemId)
            return r.rect;
    return {};
}

// Covers the 30-pixel part of the row without the line below it, inset by 3 at top and bottom. It
// must stay equal to the rectangle in paintRow(), or taps miss the control that is seen.
QRect OrderCard::indicatorRect(int64_t itemId) const
{
    const QRect row = itemRowRect(itemId);
    if (!row.isValid())
        return {};
    return QRect(row.right() - kIndicatorWidth, row.top() + 3, kIndicatorWidth, kRowHeight - 6);
}

QRect OrderCard::toggleRect() const { return m_layout.toggle; }
QRect OrderCard::qrButtonRect() const { return m_layout.qrButton; }


// Same font and alignment as the painted label, so a text that is wider than the button is
// measured as it appears.
QRect OrderCard::qrButtonTextRect() const
{
    if (!m_layout.qrButton.isValid())
        return {};
    return QFontMetrics(fontOf(12, true)).boundingRect(m_layout.qrButton, Qt::AlignCenter, qrButtonText());
}

QRect OrderCard::stampRect() const
{
    const QString &status = m_data.order.status;
    if (status != QLatin1String("paid") && status != QLatin1String("cancelled"))
        return {};
    // Near the top right corner, but never over the payment QR button or
    // its text: above them where the card has the room below the header,
    // else to their left.
    const int reach = kStampRadius + static_cast<int>(std::ceil(kStampPen / 2));
    // reach is 38 + 2 = 40, half the pen width being rounded up, so the square is 81 on each side.
    // An odd side has a middle pixel, which lets paintEvent() get the exact centre back from
    // center().
    const auto around = [reach](QPoint c) { return QRect(c.x() - reach, c.y() - reach, 2 * reach + 1, 2 * reach + 1); };
    QPoint centre(width() - 64, 96);
    if (m_layout.qrButton.isValid()) {
        const QRect keepClear = m_layout.qrButton.united(qrButtonTextRect()).adjusted(-4, -4, 4, 4);
        if (around(centre).intersects(keepClear)) {
            // Example with notch, customer line and totals, the label fitting its button: the
            // button starts at 139 and keepClear at 135, so the centre goes to 135 - 40 - 1 = 94.
            // The stamp's top is 54, below the header's bottom at 49, and it stays there. Without
            // the customer line everything is 20 higher, the top would be 34, and the stamp moves
            // to the left of the button.
            centre.setY(keepClear.top() - reach - 1);
            if (centre.y() - reach <= m_layout.header.bottom())
                centre = QPoint(keepClear.left() - reach - 1, keepClear.center().y());
        }
    }
    return around(centre);
}

// An item that was not swiped yet has no tracker and counts as at rest.
double OrderCard::itemSwipeOffset(int64_t itemId) const
{
    const auto it = m_itemSwipes.find(itemId);
    return it == m_itemSwipes.end() ? 0 : it->second.offset();
}

// In grid form a row is found only inside the visible item area. The pointer leads into
// m_layout.rows and holds only until the next relayout().
const OrderCard::Row *OrderCard::rowAt(const QPoint &pos) const
{
    if (m_grid && !m_layout.itemsArea.contains(pos))
        return nullptr;
    for (const Row &r : m_layout.rows)
        if (r.rect.contains(pos))
            return &r;
    return nullptr;
}

// ---- painting ---------------------------------------------------------------

void OrderCard::paintEvent(QPaintEvent *)
{
    using namespace OrderCardPresenter;
    ++m_paintCount;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF card = QRectF(rect()).adjusted(1, 1, -1, -1);
    const double offset = m_orderSwipe.offset();
    if (offset < 0) {
        // The red backdrop the card uncovers while it is dragged.
        p.setPen(Qt::NoPen);
        p.setBrush(OrderColors::red());
        p.drawRoundedRect(card, 12, 12);
        const QRectF mark(card.right() - 110, card.center().y() - 40, 100, 80);
        p.drawPixmap(QPointF(mark.center().x() - 12, mark.top()),
                     AppIcons::pixmap(kCancelGlyph, 24, Qt::white, devicePixelRatioF()));
        p.setPen(Qt::white);
        p.setFont(fontOf(13, true));
        p.drawText(mark.adjusted(0, 28, 0, 0), Qt::AlignHCenter | Qt::AlignTop, QStringLiteral("Cancel\nOrder"));
        // Everything after this moves with the card, while the layout's rectangles stay as they
        // are. The offset is negative here, so the card goes left and uncovers the red at its
        // right.
        p.translate(offset, 0);
    }
    const QColor text = AppColors::getTextPrimaryColor();
    const QColor secondary = AppColors::getTextSecondaryColor();
    p.setPen(QPen(AppColors::getGlassBorderColor(), 1));
    p.setBrush(AppColors::getSurfaceColor());
    p.drawRoundedRect(card, 12, 12);

    const Order &o = m_data.order;
    // Header: number and age.
    p.setPen(text);
    p.setFont(fontOf(15, true));
    p.drawText(m_layout.header, Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Order #%1").arg(o.orderNumber));
    p.setPen(secondary);
    p.setFont(fontOf(12));
    p.drawText(m_layout.header, Qt::AlignRight | Qt::AlignVCenter, m_data.age);
    if (canSwipeOrder(liveStatus(m_data)) && offset == 0) {
        p.setFont(fontOf(11));
        p.drawText(QRect(width() - kPad - 20, 2, 20, 12), Qt::AlignCenter, QStringLiteral("«"));
    }

    // Notch on the top edge, chips below it.
    const int chipText = m_compact ? 10 : 11;
    if (const auto notch = notchText(o.tableNumber)) {
        const int nw = chipWidth(*notch, m_compact ? 11 : 12) + 8;
        const QRect nr(width() / 2 - nw / 2, 0, nw, m_compact ? kNotchHeight - 2 : kNotchHeight);
        QPainterPath path;
        // The shape starts 10 pixels above the widget, so the edge cuts off its upper corners and
        // just the lower ones look rounded.
        path.addRoundedRect(QRectF(nr).adjusted(0, -10, 0, 0), 10, 10);
        p.setPen(Qt::NoPen);
        p.setBrush(AppColors::primary());
        p.drawPath(path);
        p.setPen(Qt::white);
        p.setFont(fontOf(m_compact ? 11 : 12, true));
        p.drawText(nr, Qt::AlignCenter, *notch);
    }
    {
        const QString status = o.status.toUpper();
        const auto badge = typeBadgeText(o.orderType);
        const int sw = chipWidth(status, chipText);
        const int bw = badge ? chipWidth(*badge, chipText) : 0;
        // Status and badge are centred as one group, 6 pixels apart. Example: chips of 80 and 70
        // on a card 300 wide make 156, so the first starts at 72 and the second at 158.
        const int total = sw + (badge ? bw + 6 : 0);
        int x = width() / 2 - total / 2;
        // Compact chips are 20 high instead of 22 and sit 2 pixels higher; the layout keeps the
        // full space for them.
        const QRect chips = m_layout.chips.adjusted(0, m_compact ? -2 : 0, 0, m_compact ? -4 : 0);
        drawChip(p, QRect(x, chips.top(), sw, chips.height()), status, statusChipColor(o.status), chipText);
        if (badge) {
            x += sw + 6;
            drawChip(p, QRect(x, chips.top(), bw, chips.height()), *badge,
                     *badge == QLatin1String("Dine In") ? OrderColors::orange() : OrderColors::green(), chipText);
        }
    }
    if (m_layout.customer.isValid()) {
        p.setPen(secondary);
        p.setFont(fontOf(13));
        p.drawText(m_layout.customer, Qt::AlignLeft | Qt::AlignVCenter,
                   p.fontMetrics().elidedText(QStringLiteral("👤 ") + o.userName.value_or(QString()), Qt::ElideRight, m_layout.customer.width()));
    }
    const InfoLines info = infoLines(o, m_data.totals);
    p.setFont(fontOf(12));
    p.setPen(secondary);
    if (m_layout.info1.isValid())
        p.drawText(m_layout.info1, Qt::AlignLeft | Qt::AlignVCenter, p.fontMetrics().elidedText(info.first, Qt::ElideRight, m_layout.info1.width()));
    p.drawText(m_layout.info2, Qt::AlignLeft | Qt::AlignVCenter, p.fontMetrics().elidedText(info.second, Qt::ElideRight, m_layout.info2.width()));
    p.setPen(text);
    p.setFont(fontOf(15, true));
    p.drawText(m_layout.info3, Qt::AlignLeft | Qt::AlignVCenter, info.final);
    if (m_layout.qrButton.isValid()) {
        p.setPen(QPen(AppColors::primary(), 1));
        p.setBrush(AppColors::withOpacity(AppColors::primary(), 0.1));
        p.drawRoundedRect(QRectF(m_layout.qrButton).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
        p.setPen(AppColors::primary());
        p.setFont(fontOf(12, true));
        p.drawText(m_layout.qrButton, Qt::AlignCenter, qrButtonText());
    }

    // Items.
    p.setPen(text);
    p.setFont(fontOf(13, true));
    if (m_data.items.empty()) {
        p.setPen(secondary);
        p.setFont(fontOf(13));
        p.drawText(m_layout.itemsHeading, Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("No items found"));
    } else {
        p.drawText(m_layout.itemsHeading, Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Items (%1)").arg(m_data.items.size()));
    }
    // The clip cuts partly scrolled rows at the edge of the item area. restore() has to lift it
    // before the toggle, credits and buttons are drawn, as these lie outside the area.
    p.save();
    if (m_grid)
        p.setClipRect(m_layout.itemsArea);
    for (const Row &row : m_layout.rows)
        if (!m_grid || row.rect.intersects(m_layout.itemsArea))
            paintRow(p, row);
    p.restore();
    if (m_layout.toggle.isValid()) {
        p.setPen(AppColors::primary());
        p.setFont(fontOf(12, true));
        const bool all = m_state->showAll;
        p.drawText(m_layout.toggle, Qt::AlignCenter,
                   toggleText(static_cast<int>(m_data.items.size()), all) + (all ? QStringLiteral(" ▲") : QStringLiteral(" ▼")));
    }
    if (m_layout.credits.isValid()) {
        p.setPen(OrderColors::orange());
        p.setFont(fontOf(12, true));
        p.drawText(m_layout.credits, Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("★ ") + earnedCreditsText(o));
    }

    // Action buttons.
    const auto actions = availableActions(o.status);
    // The actions come from the same status the layout was made with, so index i pairs a button
    // with its rectangle. The second bound ends the loop should the lengths ever differ.
    for (size_t i = 0; i < actions.size() && i < m_layout.actionRects.size(); ++i) {
        const StatusAction &a = actions[i];
        const QRectF r = QRectF(m_layout.actionRects[i].second).adjusted(0.5, 0.5, -0.5, -0.5);
        // Grey while loading, in step with handleClick(), which takes no click then. Otherwise an
        // action without a valid colour gets an outline in place of a fill.
        if (m_data.loading) {
            p.setPen(Qt::NoPen);
            p.setBrush(AppColors::withOpacity(OrderColors::grey(), 0.3));
            p.drawRoundedRect(r, 8, 8);
            p.setPen(secondary);
        } else if (!a.color.isValid()) {
            p.setPen(QPen(text, 1.5));
            p.setBrush(Qt::NoBrush);
            p.drawRoundedRect(r, 8, 8);
            p.setPen(text);
        } else {
            p.setPen(Qt::NoPen);
            p.setBrush(a.color);
            p.drawRoundedRect(r, 8, 8);
            p.setPen(Qt::white);
        }
        p.setFont(fontOf(12, true));
        p.drawText(r, Qt::AlignCenter, p.fontMetrics().elidedText(a.label, Qt::ElideRight, static_cast<int>(r.width()) - 6));
    }

    // Stamps, turned a little, near the top right corner.
    if (o.status == QLatin1String("paid") || o.status == QLatin1String("cancelled")) {
        const bool paid = o.status == QLatin1String("paid");
        const QColor c = paid ? AppColors::primary() : OrderColors::red();
        const QPoint centre = stampRect().center();
        p.save();
        p.translate(centre);
        // 0.15 radians in degrees, about 8.6; the minus turns it counter-clockwise. The turn is
        // about the stamp's own centre, so the rings stay inside stampRect().
        p.rotate(-0.15 * 180.0 / M_PI);
        p.setPen(QPen(AppColors::withOpacity(c, 0.8), kStampPen));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QPointF(0, 0), kStampRadius, kStampRadius);
        p.setPen(QPen(AppColors::withOpacity(c, 0.8), 1.5));
        p.drawEllipse(QPointF(0, 0), 32, 32);
        p.setFont(fontOf(11, true));
        p.drawText(QRectF(-36, -10, 72, 20), Qt::AlignCenter, paid ? QStringLiteral("COMPLETED") : QStringLiteral("CANCELLED"));
        p.restore();
    }
    if (m_data.loading)
        paintShimmer(p);
    if (m_highlight) {
        // The opacity goes from 0.3 at a value of 0 to 1 at a value of 1, for example 0.65 at 0.5,
        // so the border can be seen even at the lowest value.
        p.setPen(QPen(AppColors::withOpacity(AppColors::primary(), 0.3 + 0.7 * *m_highlight), 2));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(card, 12, 12);
    }
}

// Draws the red strip at the right first and then the row, shifted by its swipe, on top of it, so
// that pulling the row uncovers the strip. The shared painter is saved and restored, which keeps
// the shift from reaching the next row.
void OrderCard::paintRow(QPainter &p, const Row &row)
{
    using D = ItemStatusFlowIndicator::Display;
    const bool cancelled = row.status == QLatin1String("cancelled");
    const double offset = itemSwipeOffset(row.item.id);
    const QRect r = row.rect;
    if (offset < 0) {
        p.setPen(Qt::NoPen);
        p.setBrush(OrderColors::red());
        p.drawRoundedRect(QRectF(r.right() - 80, r.top(), 80, kRowHeight), 6, 6);
        p.setPen(Qt::white);
        p.setFont(fontOf(12, true));
        p.drawText(QRect(r.right() - 80, r.top(), 80, kRowHeight), Qt::AlignCenter, QStringLiteral("✕ Cancel"));
    }
    p.save();
    p.translate(offset, 0);
    p.setPen(Qt::NoPen);
    p.setBrush(cancelled ? AppColors::withOpacity(OrderColors::red(), 0.08) : AppColors::getSurfaceColor());
    p.drawRoundedRect(QRectF(r.left(), r.top(), r.width(), kRowHeight), 6, 6);
    int x = r.left() + 4;
    const int cy = r.top();
    if (row.isNew) {
        const QRect nr(x, cy + 7, 34, 16);
        drawChip(p, nr, QStringLiteral("NEW"), OrderColors::orange(), 9);
        x += 38;
    }
    p.setPen(OrderColors::green());
    p.setFont(fontOf(13, true));
    const QString qty = QStringLiteral("%1x").arg(row.item.quantity);
    p.drawText(QRect(x, cy, 40, kRowHeight), Qt::AlignLeft | Qt::AlignVCenter, qty);
    x += p.fontMetrics().horizontalAdvance(qty) + 6;
    QFont nameFont = fontOf(13);
    nameFont.setStrikeOut(cancelled);
    p.setFont(nameFont);
    p.setPen(cancelled ? OrderColors::red() : AppColors::getTextPrimaryColor());
    // x already lies behind the NEW chip and the measured quantity, so the name gets just the
    // rest, ending 6 pixels before the indicator. Longer names are elided instead of running into
    // it.
    const int nameWidth = r.right() - kIndicatorWidth - 6 - x;
    p.drawText(QRect(x, cy, nameWidth, kRowHeight), Qt::AlignLeft | Qt::AlignVCenter,
               p.fontMetrics().elidedText(OrderCardPresenter::lineName(row.item), Qt::ElideRight, nameWidth));

    const QRect ind(r.right() - kIndicatorWidth, cy + 3, kIndicatorWidth, kRowHeight - 6);
    // On a paid order the indicators are not asked: an item that is not cancelled shows as served,
    // and handleClick() skips the indicators as well.
    if (m_data.order.status == QLatin1String("paid")) {
        drawChip(p, ind, cancelled ? QStringLiteral("✕ Cancelled") : QStringLiteral("✓ Served"), cancelled ? OrderColors::red() : OrderColors::teal(), 11);
    } else {
        const auto it = m_state->indicators.find(row.item.id);
        // An item without an indicator is shown through a temporary one made from the row's
        // status, so painting does not add to the shared state.
        const ItemStatusFlowIndicator state = it == m_state->indicators.end() ? ItemStatusFlowIndicator(row.status) : it->second;
        const D d = state.display(m_data.order.status, m_state->updatingItems.contains(row.item.id));
        switch (d) {
        case D::Cancelled: drawChip(p, ind, QStringLiteral("✕ Cancelled"), OrderColors::red(), 11); break;
        case D::Served: drawChip(p, ind, QStringLiteral("✓ Served"), OrderColors::teal(), 11); break;
        case D::Updating:
        case D::Active:
        case D::Inactive: {
            const QColor c = d == D::Inactive ? OrderColors::grey() : OrderColors::orange();
            p.setPen(QPen(AppColors::withOpacity(c, 0.4), 1));
            p.setBrush(AppColors::withOpacity(c, 0.1));
            p.drawRoundedRect(QRectF(ind).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
            p.setPen(c);
            p.setFont(fontOf(11, true));
            p.drawText(ind, Qt::AlignCenter, d == D::Updating ? QStringLiteral("◌ Updating...") : QStringLiteral("☝ Mark Served"));
            break;
        }
        }
    }
    if (row.orderedBy) {
        p.setPen(AppColors::getTextSecondaryColor());
        p.setFont(fontOf(10, false, true));
        p.drawText(QRect(r.left() + 8, cy + kRowHeight - 2, r.width() - 16, kOrderedByHeight), Qt::AlignLeft | Qt::AlignVCenter,
                   QStringLiteral("👤 ") + row.item.user.value_or(QString()));
    }
    p.restore();
}

// The gradient is one card wide and passes from left of the card to right of it. On a card 300
// wide it spans -300 to 0 at v = 0, 0 to 300 at 0.5, and 300 to 600 at 1. Without an animation,
// 0.5 puts the bright band in the middle.
void OrderCard::paintShimmer(QPainter &p)
{
    const double v = m_shimmer ? m_shimmer->currentValue().toDouble() : 0.5;
    QLinearGradient g(QPointF(-width() + 2 * width() * v, 0), QPointF(2 * width() * v, 0));
    g.setColorAt(0, QColor(158, 158, 158, 77));
    g.setColorAt(0.5, QColor(255, 255, 255, 204));
    g.setColorAt(1, QColor(158, 158, 158, 77));
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.setOpacity(0.5);
    p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 12, 12);
    p.setOpacity(1);
}

// ---- input -------------------------------------------------------------------

void OrderCard::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    m_pressed = true;
    m_pressPos = m_lastPos = event->position().toPoint();
    m_drag = Drag::None;
    // A spring still running from the last swipe would go on setting the offset against the new
    // drag.
    m_spring->stop();
    event->accept();
}

void OrderCard::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_pressed || !(event->buttons() & Qt::LeftButton))
        return;
    const QPoint pos = event->position().toPoint();
    const int dx = pos.x() - m_lastPos.x();
    m_lastPos = pos;
    if (m_drag == Drag::None) {
        const QPoint moved = pos - m_pressPos;
        // Until the pointer has moved 8 pixels along one axis, the press can still end as a click.
        if (std::abs(moved.x()) < 8 && std::abs(moved.y()) < 8)
            return;
        // A mostly vertical move rules out a swipe for the rest of this press, and its release is
        // no click either. Example: a move of (-10, 14) is rejected, one of (-10, 4) goes on as a
        // swipe.
        if (std::abs(moved.y()) > std::abs(moved.x())) {
            m_drag = Drag::Rejected;
            return;
        }
        const QString live = liveStatus(m_data);
        // Looked up where the press began, not where the pointer is now. The item swipe comes
        // first; a press on a row that cannot be cancelled falls through to the order swipe.
        const Row *row = rowAt(m_pressPos);
        if (row && OrderCardPresenter::canSwipeItems(live, m_data.order)
            && OrderCardPresenter::itemAllowsCancel(row->item.status)) {
            m_drag = Drag::Item;
            m_dragItem = row->item.id;
            // From here on the item has a tracker in the map, which the at() calls in later moves,
            // in the release and in springBack() rely on.
            auto [it, _] = m_itemSwipes.try_emplace(m_dragItem, SwipeTracker::forItem());
            it->second.start();
            // The first step passes the whole way since the press, so the pixels used up by the
            // threshold are not lost. Later moves pass only the distance since the previous event.
            it->second.move(moved.x());
        } else if (OrderCardPresenter::canSwipeOrder(live)) {
            m_drag = Drag::Order;
            m_orderSwipe.start();
            m_orderSwipe.move(moved.x());
        } else {
            m_drag = Drag::Rejected;
        }
        update();
        return;
    }
    if (m_drag == Drag::Order)
        m_orderSwipe.move(dx);
    else if (m_drag == Drag::Item)
        m_itemSwipes.at(m_dragItem).move(dx);
    update();
}

void OrderCard::mouseReleaseEvent(QMouseEvent *event)
{
    if (!m_pressed || event->button() != Qt::LeftButton)
        return;
    m_pressed = false;
    const Drag drag = m_drag;
    m_drag = Drag::None;
    if (drag == Drag::Order) {
        // The card springs back whether or not the swipe was long enough. The swipe itself cancels
        // nothing: the dialog asks first, and the card shows the outcome when new data arrives.
        const bool cancel = m_orderSwipe.release();
        if (cancel)
            showOrderCancelConfirmation();
        springBack(std::nullopt);
    } else if (drag == Drag::Item) {
        SwipeTracker &t = m_itemSwipes.at(m_dragItem);
        if (t.release()) {
            // Looked up by id in the current data, which may have been replaced during the drag;
            // an item that is gone by now opens no dialog.
            for (const OrderItem &i : m_data.items)
                if (i.id == m_dragItem)
                    showItemCancelConfirmation(i);
        }
        springBack(m_dragItem);
    } else if (drag == Drag::None) {
        handleClick(event->position().toPoint());
    }
}

void OrderCard::wheelEvent(QWheelEvent *event)
{
    if (!m_grid || !m_layout.itemsArea.contains(event->position().toPoint())) {
        event->ignore();
        return;
    }
    const int before = m_state->itemScroll;
    // A usual wheel notch of 120 scrolls 30 pixels. relayout() clamps the value, so a scroll that
    // is unchanged afterwards means the list is at its end. The event is then ignored and goes on
    // to the parent, which can scroll instead.
    m_state->itemScroll -= event->angleDelta().y() / 4;
    relayout();
    if (m_state->itemScroll == before)
        event->ignore();
    else
        event->accept();
}

void OrderCard::springBack(std::optional<int64_t> itemId)
{
    m_spring->stop();
    // The connection of the previous run has to go, or its lambda would still move the item or
    // order it was made for.
    m_spring->disconnect(this);
    const double from = itemId ? m_itemSwipes.at(*itemId).offset() : m_orderSwipe.offset();
    auto apply = [this, itemId](double v) {
        if (itemId) {
            if (auto it = m_itemSwipes.find(*itemId); it != m_itemSwipes.end())
                it->second.setOffset(v);
        } else {
            m_orderSwipe.setOffset(v);
        }
        update();
    };
    // With animations off, or when nothing was moved, the offset is set to 0 at once and no
    // animation starts.
    if (Animations::duration(300) == 0 || from == 0) {
        apply(0);
        return;
    }
    m_spring->setStartValue(from);
    m_spring->setEndValue(0.0);
    m_spring->setDuration(300);
    connect(m_spring, &QVariantAnimation::valueChanged, this, [apply](const QVariant &v) { apply(v.toDouble()); });
    m_spring->start();
}

// Tries the targets in a fixed order and stops at the first one hit; a click that hits none of
// them counts as a tap on the card. While loading, no click is taken, not even that one.
void OrderCard::handleClick(const QPoint &pos)
{
    if (m_data.loading)
        return;
    for (const auto &[value, r] : m_layout.actionRects) {
        if (r.contains(pos)) {
            handleAction(value);
            return;
        }
    }
    if (m_layout.qrButton.contains(pos)) {
        if (m_callbacks.onShowPaymentQr)
            m_callbacks.onShowPaymentQr(m_data.order, m_data.items);
        return;
    }
    if (m_layout.toggle.contains(pos)) {
        m_state->showAll = !m_state->showAll;
        relayout();
        return;
    }
    if (m_data.order.status != QLatin1String("paid")) {
        for (const Row &row : m_layout.rows) {
            // Scrolled-out rows still have rectangles, so in grid form the position must lie in
            // the item area too.
            if (indicatorRect(row.item.id).contains(pos) && (!m_grid || m_layout.itemsArea.contains(pos))) {
                tapIndicator(row.item.id);
                return;
            }
        }
    }
    if (m_callbacks.onTap)
        m_callbacks.onTap();
}

void OrderCard::tapIndicator(int64_t itemId)
{
    auto it = m_state->indicators.find(itemId);
    if (it == m_state->indicators.end())
        return;
    // Read before sendItemUpdate() marks the item, because tap() takes only an item that is not
    // being updated.
    const bool updating = m_state->updatingItems.contains(itemId);
    if (!it->second.tap(m_data.order.status, updating))
        return;
    update();
    // The task is not awaited here: a QCoro task starts at once and goes on by itself after this
    // method has returned.
    sendItemUpdate(itemId, QStringLiteral("served"), false);
}

QCoro::Task<void> OrderCard::sendItemUpdate(int64_t itemId, QString status, bool autoTransition)
{
    // The in-flight guard lives in the shared state, so it holds even when
    // this card is dropped and made again while the request is out.
    std::shared_ptr<OrderCardState> state = m_state;
    if (state->updatingItems.contains(itemId) || !m_callbacks.onItemStatusUpdate)
        co_return;
    // Marked before the first wait, so that a second call for the same item ends at the check
    // above.
    state->updatingItems.insert(itemId);
    QPointer<OrderCard> self(this);
    // A copy, so that the function object lives on while its task is awaited, even if the card is
    // deleted.
    auto callback = m_callbacks.onItemStatusUpdate;
    co_await callback(itemId, status, autoTransition);
    // The mark goes first and without asking for the card, as the state may serve another card by
    // now. After that syncIndicators() sees the update as ended, and the indicator shows the
    // status found in the data.
    state->updatingItems.remove(itemId);
    if (!self)
        co_return;
    syncIndicators();
    update();
}

// A value of paid does not go straight out: the dialog asks first and has the remaining items
// served. A value without a branch of its own is sent on as the new order status.
void OrderCard::handleAction(const QString &value)
{
    if (value == QLatin1String("print_bill")) {
        if (m_callbacks.onPrintBill) m_callbacks.onPrintBill(m_data.order);
    } else if (value == QLatin1String("print_kot")) {
        if (m_callbacks.onPrintKot) m_callbacks.onPrintKot(m_data.order);
    } else if (value == QLatin1String("add_remove_items")) {
        if (m_callbacks.onAddItems) m_callbacks.onAddItems();
    } else if (value == QLatin1String("paid")) {
        showServeAllDialog();
    } else if (m_callbacks.onStatusUpdate) {
        m_callbacks.onStatusUpdate(value);
    }
}

void OrderCard::showServeAllDialog()
{
    QPointer<OrderCard> self(this);
    // The QPointer turns null if the card is deleted while the dialog is open; a confirmation then
    // sends nothing.
    OrderCancelDialogs::showServeAll(this, m_data.order, m_data.items, [self](std::vector<int64_t> ids) {
        if (self)
            self->serveAllAndMarkPaid(std::move(ids));
    });
}

// What is used after the first wait is held in local copies, so the run continues to the paid
// status even if the card is deleted halfway. The card itself is touched just for the repaint.
// With an empty list the loop is skipped and the paid status goes out directly.
QCoro::Task<void> OrderCard::serveAllAndMarkPaid(std::vector<int64_t> itemIds)
{
    QPointer<OrderCard> self(this);
    auto itemUpdate = m_callbacks.onItemStatusUpdate;
    auto statusUpdate = m_callbacks.onStatusUpdate;
    std::shared_ptr<OrderCardState> state = m_state;
    // Each item is answered before the next goes out, and the order is
    // marked paid only after all of them: never a paid order with items
    // still being served.
    for (int64_t id : itemIds) {
        if (!itemUpdate)
            break;
        // An item is marked only while its own request is out, not the whole list at once. The
        // update passes true as its last argument, while taps and single cancellations pass false.
        state->updatingItems.insert(id);
        co_await itemUpdate(id, QStringLiteral("served"), true);
        state->updatingItems.remove(id);
    }
    if (self) {
        self->syncIndicators();
        self->update();
    }
    if (statusUpdate)
        co_await statusUpdate(QStringLiteral("paid"));
}

// The dialog's handler holds the callback, not the card, so a confirmed cancellation goes out even
// if the card was dropped in the meantime.
void OrderCard::showOrderCancelConfirmation()
{
    auto statusUpdate = m_callbacks.onStatusUpdate;
    OrderCancelDialogs::confirmOrderCancel(this, m_data.order, [statusUpdate] {
        if (statusUpdate)
            statusUpdate(QStringLiteral("cancelled"));
    });
}

void OrderCard::showItemCancelConfirmation(const OrderItem &item)
{
    // Unlike the order's cancellation this one needs the card, since sendItemUpdate() is its
    // method; with the card gone nothing is sent. Just the id is kept, so the item reference is
    // not used once this method has returned.
    QPointer<OrderCard> self(this);
    const int64_t id = item.id;
    OrderCancelDialogs::confirmItemCancel(this, item, [self, id] {
        if (self)
            self->sendItemUpdate(id, QStringLiteral("cancelled"), false);
    });
}

}  // namespace quorvel
