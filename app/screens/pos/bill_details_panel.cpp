/*
 * Builds the content of the bill dialog and keeps it in step with a Bill it does not own.
 * Bill::changed leads to rebuild(), which reads the active lines, reuses the cards that still fit
 * and refreshes the totals. Presses travel the other way: a card's handlers carry only the line's
 * uid, and the line is looked up again before anything is done with it. Adding and removing go out
 * through callbacks, while a cancelled order line is marked on the bill directly. The kitchen
 * ticket is put together in memory from the same lines and totals.
 */
#include "app/screens/pos/bill_details_panel.h"

#include "app/screens/pos/bill_item_card.h"
#include "app/screens/pos/bill_summary.h"
#include "app/screens/pos/swipeable_bill_item_card.h"
#include "app/screens/printing/kot_preview_dialog.h"
#include "app/services/haptics_service.h"
#include "app/services/quick_bill_calculation_service.h"
#include "app/theme/app_colors.h"
#include "app/theme/app_text_styles.h"
#include "app/theme/theme_follow.h"
#include "app/utils/clock.h"
#include "app/utils/money.h"
#include "app/utils/screen_utils.h"
#include "app/widgets/app_dialog.h"
#include "app/widgets/app_icons.h"
#include "app/widgets/modal_overlay.h"
#include "app/widgets/snack_bar.h"
#include "app/widgets/snack_bar_host.h"

#include <QCoro/QCoroSignal>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace quorvel {

namespace {

constexpr char16_t kPreviewGlyph = 0xe8f4;  // visibility
constexpr char16_t kCancelGlyph = 0xe5c9;

QString lineName(const BillLine &line, const QString &fallback)
{
    return line.name.isEmpty() ? fallback : line.name;
}

}  // namespace

BillDetailsPanel::BillDetailsPanel(Bill *bill, LineAction onAdd, LineAction onRemove, std::optional<int64_t> orderId,
                                   CancelItem cancelItem, QWidget *parent)
    : QWidget(parent), m_bill(bill), m_onAdd(std::move(onAdd)), m_onRemove(std::move(onRemove)), m_orderId(orderId),
      m_cancelItem(std::move(cancelItem))
{
    setObjectName(QStringLiteral("billDetailsDialog"));
    setAttribute(Qt::WA_StyledBackground);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    auto *header = new QWidget(this);
    auto *hh = new QHBoxLayout(header);
    hh->setContentsMargins(20, 14, 12, 10);
    auto *title = new QLabel(QStringLiteral("Bill Details"), header);
    AppTextStyles::heading3().withThemeColor(ThemeTextRole::Primary).applyTo(title);
    hh->addWidget(title, 1);
    auto *close = new QPushButton(header);
    close->setObjectName(QStringLiteral("billDetailsClose"));
    close->setFlat(true);
    close->setProperty("iconButton", true);
    // A pixmap has its colour painted in, so following the theme means making a new icon, not just
    // restyling the button.
    followTheme(close, QStringLiteral("icon"), [=] { close->setIcon(QIcon(AppIcons::pixmap(AppIcons::close, 20, AppColors::getTextSecondaryColor(), 2.0))); });
    close->setCursor(Qt::PointingHandCursor);
    connect(close, &QPushButton::clicked, this, &BillDetailsPanel::closeRequested);
    hh->addWidget(close);
    outer->addWidget(header);

    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    m_listHost = new QWidget(scroll);
    auto *lv = new QVBoxLayout(m_listHost);
    lv->setContentsMargins(12, 0, 12, 0);
    // A layout of its own for the rows, so rebuild() can empty it without touching the empty
    // notice or the stretch below.
    m_list = new QVBoxLayout;
    m_list->setSpacing(6);
    lv->addLayout(m_list);
    m_empty = new QWidget(m_listHost);
    auto *ev = new QVBoxLayout(m_empty);
    auto *icon = AppIcons::label(AppIcons::receipt, 48, AppColors::getTextTertiaryColor(), m_empty);
    icon->setAlignment(Qt::AlignCenter);
    ev->addWidget(icon);
    auto *emptyText = new QLabel(QStringLiteral("No items in bill"), m_empty);
    emptyText->setAlignment(Qt::AlignCenter);
    AppTextStyles::body().withThemeColor(ThemeTextRole::Primary).withThemeColor(ThemeTextRole::Secondary).applyTo(emptyText);
    ev->addWidget(emptyText);
    lv->addWidget(m_empty);
    lv->addStretch(1);
    scroll->setWidget(m_listHost);
    outer->addWidget(scroll, 1);

    m_summary = new BillSummary(this);
    auto *summaryOuter = new QWidget(this);
    auto *so = new QVBoxLayout(summaryOuter);
    so->setContentsMargins(12, 6, 12, 0);
    so->addWidget(m_summary);
    outer->addWidget(summaryOuter);

    auto *actions = new QWidget(this);
    auto *ah = new QHBoxLayout(actions);
    ah->setContentsMargins(12, 10, 12, 14);
    auto *preview = new QPushButton(QStringLiteral("Preview KOT"), actions);
    preview->setObjectName(QStringLiteral("previewKot"));
    preview->setMinimumHeight(44);
    preview->setIcon(QIcon(AppIcons::pixmap(kPreviewGlyph, 20, Qt::white, 2.0)));
    preview->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border-radius: 10px; font-weight: 600; }")
                               .arg(AppColors::primary().name()));
    preview->setCursor(Qt::PointingHandCursor);
    connect(preview, &QPushButton::clicked, this, &BillDetailsPanel::showKitchenTicket);
    ah->addWidget(preview);
    outer->addWidget(actions);

    // A null bill is allowed: the panel then shows the empty notice and default totals, and there
    // is nothing to follow.
    if (m_bill)
        connect(m_bill, &Bill::changed, this, &BillDetailsPanel::rebuild);
    rebuild();
}

QSize BillDetailsPanel::frameFor(const QSize &window)
{
    // Picks the width share by window width: a 1000 x 700 window falls in the middle range and
    // gives 700 x 560. Below 900 the panel takes nearly the whole width.
    const double fraction = window.width() >= 1400 ? 0.6 : window.width() >= 900 ? 0.7 : 0.95;
    return {static_cast<int>(window.width() * fraction), static_cast<int>(window.height() * 0.8)};
}

QSize BillDetailsPanel::sizeHint() const
{
    return frameFor(ScreenUtils::getScreenSize(parentWidget() ? parentWidget() : this));
}

QList<BillLine> BillDetailsPanel::shownLines() const
{
    return m_bill ? m_bill->activeLines({}) : QList<BillLine>();
}

QuickBillTotals BillDetailsPanel::totals() const
{
    return m_bill ? m_bill->totals(0) : QuickBillTotals{};
}

QString BillDetailsPanel::amountText(const BillLine &line)
{
    const double amount = line.amount();
    // NaN or infinity would otherwise be printed as a word after the currency sign.
    if (!std::isfinite(amount))
        return QStringLiteral("₹0");
    // The shortest digits that read back as the same number, never in
    // exponent form ("120", "66.5").
    return QStringLiteral("₹") + QString::number(amount, 'f', QLocale::FloatingPointShortest);
}

// Takes the time as arguments instead of reading the clock, so the same input gives the same
// ticket.
std::pair<Order, QList<OrderItem>> BillDetailsPanel::kitchenTicket(const QList<BillLine> &lines, const QuickBillTotals &t,
                                                                   double discount, int64_t nowMs, Timestamp now)
{
    Order order;
    // The bill has no saved order behind it, so the time in milliseconds serves as both id and
    // number.
    order.id = nowMs;
    order.orderNumber = nowMs;
    order.organizationId = 1;
    order.status = QStringLiteral("placed");
    order.totalAmount = t.subtotal;
    order.discount = discount;
    order.taxAmount = t.tax;
    order.deliveryCharge = 0;
    order.finalAmount = t.finalAmount;
    order.createdOn = now;
    order.updatedOn = now;
    QList<OrderItem> items;
    for (const BillLine &line : lines) {
        OrderItem item;
        // Zero counts as "no id"; such a line borrows the ticket's own id.
        item.id = line.id != 0 ? line.id : nowMs;
        item.orderId = order.id;
        // Falls back to the line's id when there is no product id. If both are zero the product id
        // stays 0.
        item.productId = line.productId != 0 ? line.productId : line.id;
        item.productName = lineName(line, QStringLiteral("Unknown Item"));
        item.status = QStringLiteral("placed");
        item.quantity = line.quantity;
        item.unitPrice = line.price;
        item.gst = 0;  // bill lines carry no tax amount of their own
        item.lineTotal = line.amount();
        item.createdOn = now;
        item.updatedOn = now;
        items.append(item);
    }
    return {order, items};
}

BillDetailsPanel::Row BillDetailsPanel::makeRow(const BillLine &line, bool removable, bool orderLine, bool swipeable)
{
    // The two null pointers are the item and the card, filled in below. They differ for a
    // swipeable row, where the item in the list is the wrapper and the card inside takes the
    // texts; otherwise both are the same widget.
    Row row{line.uid, removable, orderLine, swipeable, nullptr, nullptr};
    auto *card = new BillItemCard({}, {}, removable, orderLine);
    // The handlers capture the uid by value. The line belongs to a list that is gone once
    // rebuild() returns, so a captured reference would dangle by the time of a press.
    const quint64 uid = line.uid;
    connect(card, &BillItemCard::addRequested, this, [this, uid] { addOne(uid); });
    connect(card, &BillItemCard::removeRequested, this, [this, uid] { removeOne(uid); });
    auto cancel = [this, uid] {
        // A QCoro task starts running at the call and goes on when the returned object is dropped,
        // so nothing has to hold it.
        auto task = cancelLine(uid);
        Q_UNUSED(task);
    };
    connect(card, &BillItemCard::cancelRequested, this, cancel);
    if (swipeable) {
        auto *swipe = new SwipeableBillItemCard(card, m_listHost);
        connect(swipe, &SwipeableBillItemCard::cancelRequested, this, cancel);
        row.item = swipe;
    } else {
        card->setParent(m_listHost);
        row.item = card;
    }
    row.card = card;
    return row;
}

void BillDetailsPanel::rebuild()
{
    // A line keeps its card while it keeps its buttons: a + or a − changes
    // only that card's texts. Cards built anew would join the list hidden
    // for a moment, the list would be shorter meanwhile and its scroll
    // position pulled back, so the next press at the same spot would miss
    // its line or land on another.
    std::vector<Row> old = std::move(m_rows);
    m_rows.clear();
    m_cards.clear();
    // takeAt() hands over the layout item, which has to be deleted here. That does not delete the
    // widget it stood for.
    while (QLayoutItem *item = m_list->takeAt(0))
        delete item;  // the widgets stay, in old
    const QList<BillLine> lines = shownLines();
    const bool swipes = swipesAt(ScreenUtils::getScreenSize(this).width());
    for (const BillLine &line : lines) {
        const bool orderLine = m_orderId.has_value() && line.isOrderLine();
        const bool removable = line.isReducible();
        const bool swipeable = orderLine && swipes;
        // A card is made for fixed values of these flags, so a change in one of them calls for a
        // new card even though the uid is the same. A null item marks a row already taken over.
        auto kept = std::find_if(old.begin(), old.end(), [&](const Row &r) {
            return r.item && r.uid == line.uid && r.removable == removable && r.orderLine == orderLine && r.swipeable == swipeable;
        });
        Row row;
        if (kept != old.end()) {
            row = *kept;
            // Marks the row as reused; otherwise the clean-up loop below would delete a widget
            // that is back in the list.
            kept->item = nullptr;
        } else {
            row = makeRow(line, removable, orderLine, swipeable);
        }
        row.card->setTexts(QStringLiteral("%1 X %2").arg(line.quantity).arg(lineName(line, QStringLiteral("Unknown Item"))),
                           amountText(line));
        m_list->addWidget(row.item);
        m_rows.push_back(row);
        m_cards.push_back(row.card);
    }
    for (const Row &gone : old) {
        if (gone.item) {
            gone.item->hide();
            // Deletion must wait for the event loop: a press on this very card can change the bill
            // and so lead here while the card's signal is still being handled. Hiding comes first
            // because a widget outside the layout would stay on screen until then.
            gone.item->deleteLater();
        }
    }
    m_empty->setVisible(lines.isEmpty());

    m_summary->setTotals(totals(), m_bill ? m_bill->discount() : 0);
}

void BillDetailsPanel::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_shown)
        return;
    // Now in its window: whether order lines swipe depends on its width.
    m_shown = true;
    rebuild();
}

void BillDetailsPanel::addOne(quint64 uid)
{
    if (!m_bill)
        return;
    // The line may have left the bill since its card was drawn, and the callback may be empty; in
    // both cases the press does nothing.
    if (const BillLine *line = m_bill->line(uid); line && m_onAdd)
        m_onAdd(*line);
}

void BillDetailsPanel::removeOne(quint64 uid)
{
    if (!m_bill)
        return;
    const BillLine *line = m_bill->line(uid);
    // Tested again at the press: the line may have changed since it was drawn.
    if (line && line->isReducible() && m_onRemove)
        m_onRemove(*line);
}

QCoro::Task<void> BillDetailsPanel::cancelLine(quint64 uid)
{
    if (!m_bill || !m_orderId)
        co_return;
    const BillLine *found = m_bill->line(uid);
    // Only a line with an order item id can be cancelled, and the id is dereferenced further down
    // without another test.
    if (!found || !found->orderItemId)
        co_return;
    // Copied because the bill can change while the question is open, and the pointer into it may
    // then no longer be valid.
    const BillLine line = *found;
    const QString name = lineName(line, QStringLiteral("Unknown"));
    // The panel can be destroyed while this coroutine waits, so this guard is tested after a wait
    // before members are used again.
    QPointer<BillDetailsPanel> self(this);

    AppDialog::Spec spec;
    spec.title = QStringLiteral("Cancel Item");
    spec.titleIcon = AppDialog::TitleIcon{kCancelGlyph, AppColors::error()};
    spec.text = QStringLiteral("Are you sure you want to cancel \"%1\"?\n\nThis action cannot be undone.").arg(name);
    spec.buttons = {{QStringLiteral("No"), false, std::nullopt, false},
                    {QStringLiteral("Yes, Cancel"), true, AppColors::error(), true}};
    ModalOverlay *confirm = AppDialog::show(this, spec);
    // The coroutine rests here until the overlay closes. The answer comes as the signal's
    // argument, and a QVariant without a value reads as false, so only an explicit yes goes on.
    const QVariant answer = co_await qCoro(confirm, &ModalOverlay::closed);
    if (answer.toBool()) {
        auto haptic = HapticsService::instance().errorAction();
        Q_UNUSED(haptic);
    } else {
        auto haptic = HapticsService::instance().navigationTap();
        Q_UNUSED(haptic);
        co_return;  // "No" or a tap outside: nothing changes
    }
    if (!self || !m_cancelItem)
        co_return;
    std::optional<QString> refusal;
    // An exception becomes a refusal text, so both kinds of failure end in the same message and
    // leave the bill unmarked.
    try {
        refusal = co_await m_cancelItem(*line.orderItemId, *m_orderId);
    } catch (const std::exception &e) {
        refusal = QString::fromUtf8(e.what());
    }
    if (!self)
        co_return;
    if (refusal) {
        snack(QStringLiteral("Failed to cancel item: ") + *refusal, AppColors::error());
        co_return;
    }
    // The bill keeps the line but leaves it out from now on, here, in the
    // quick bill panel and in a dialog opened again later.
    if (m_bill)
        m_bill->markOrderItemCancelled(*line.orderItemId);
    snack(name + QStringLiteral(" cancelled successfully"), AppColors::success());
}

void BillDetailsPanel::showKitchenTicket()
{
    const QuickBillTotals t = totals();
    // One reading of the clock serves the id and the time stamps, so they agree. The division
    // turns microseconds into milliseconds: 5,000,000 becomes 5000.
    const Timestamp now = Clock::current().now();
    const auto [order, items] = kitchenTicket(shownLines(), t, m_bill ? m_bill->discount() : 0, now.micros() / 1000, now);
    KotPreviewDialog::open(this, order, items);
}

void BillDetailsPanel::snack(const QString &text, const QColor &color)
{
    SnackBar bar;
    bar.message = text;
    bar.background = color;
    bar.durationMs = 2000;
    // Without a host for this widget the message is dropped silently.
    if (SnackBarHost *host = SnackBarHost::of(this))
        host->show(bar);
}

bool BillDetailsPanel::isSwipeable(int index) const
{
    // The range is tested first because indexing a vector outside its bounds is undefined; -1 or
    // an index past the end answers false.
    return index >= 0 && index < static_cast<int>(m_rows.size()) && m_rows[index].swipeable;
}

QStringList BillDetailsPanel::summaryTexts() const
{
    return m_summary->texts();
}

bool BillDetailsPanel::isShowingEmpty() const
{
    // Asks about visibility relative to the list host, so the answer is right even before the
    // dialog itself is on screen, when isVisible() would be false.
    return m_empty->isVisibleTo(m_listHost);
}

}  // namespace quorvel
