/*
 * Shows one order as a scrolling page that is built anew from provider data on each redraw, and
 * sends button presses back to the order provider. A redraw picks the live order, asks the
 * presenters what to show and swaps the finished widget tree into the scroll area. Provider
 * changes and item presses only schedule a redraw for a later event loop turn. Presses run as
 * coroutines that can outlast both the button and the screen, so they copy what they need before
 * waiting. They act on the order stored by the latest redraw.
 */
#include "app/screens/orders/order_details_screen.h"

#include "app/api/failure_text.h"
#include "app/providers/order_provider.h"
#include "app/providers/table_provider.h"
#include "app/screens/orders/order_card_presenter.h"
#include "app/screens/orders/order_details_presenter.h"
#include "app/screens/printing/bill_preview_dialog.h"
#include "app/screens/printing/kot_preview_dialog.h"
#include "app/theme/app_colors.h"
#include "app/theme/css_color.h"
#include "app/utils/storage_manager.h"
#include "app/widgets/button_text.h"
#include "app/widgets/flow_layout.h"
#include "app/widgets/navigator.h"
#include "app/widgets/snack_bar_host.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace quorvel {

namespace {

// One colour is used at three strengths: full for the text, 10 % for the background and 30 % for
// the border.
QString chipStyle(const QColor &c)
{
    return QStringLiteral("color: %1; background: %2; border: 1px solid %3; border-radius: 8px; padding: 2px 8px; font-weight: bold;")
        .arg(cssColor(c), cssColor(AppColors::withOpacity(c, 0.1)), cssColor(AppColors::withOpacity(c, 0.3)));
}

QPushButton *actionButton(const StatusAction &a, bool enabled)
{
    auto *b = new QPushButton(literalButtonText(a.label));
    b->setObjectName(QStringLiteral("orderAction"));
    // An action may come without a valid colour, as "Print Bill" does, and then takes the normal
    // text colour.
    const QColor c = a.color.isValid() ? a.color : AppColors::getTextPrimaryColor();
    // The style sheet has no rule for the disabled state, so the fading is worked into the colours
    // here. A change of state therefore needs a new button or a new style.
    const double fade = enabled ? 1.0 : 0.5;
    b->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: %2; border: 1px solid %3; border-radius: 8px; padding: 6px 14px; }")
                         .arg(cssColor(AppColors::withOpacity(c, fade)), cssColor(AppColors::withOpacity(c, enabled ? 0.12 : 0.05)),
                              cssColor(AppColors::withOpacity(c, enabled ? 0.5 : 0.2))));
    b->setEnabled(enabled);
    return b;
}

// Returns the frame to place on the page and hands back, through body, the layout to fill. The
// frame owns that layout. An empty heading adds no label, for sections that build their own
// heading row.
QFrame *section(const QString &heading, QVBoxLayout *&body)
{
    auto *frame = new QFrame;
    frame->setObjectName(QStringLiteral("detailsSection"));
    body = new QVBoxLayout(frame);
    body->setContentsMargins(16, 14, 16, 14);
    body->setSpacing(6);
    if (!heading.isEmpty()) {
        auto *h = new QLabel(heading);
        h->setObjectName(QStringLiteral("detailsHeading"));
        body->addWidget(h);
    }
    return frame;
}

}  // namespace

// The order is copied into m_openedWith and then moved into m_shown. Members are initialised in
// declaration order, so m_openedWith has to be declared before m_shown. The opened order is kept
// as the fallback for when the provider no longer lists it.
OrderDetailsScreen::OrderDetailsScreen(OrderProvider &orders, TableProvider &tables, Order order, QWidget *parent)
    : QWidget(parent), m_orders(orders), m_tables(tables), m_openedWith(order), m_shown(std::move(order))
{
    setObjectName(QStringLiteral("orderDetailsScreen"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    auto *bar = new QHBoxLayout;
    bar->setContentsMargins(8, 8, 8, 8);
    auto *back = new QToolButton;
    back->setObjectName(QStringLiteral("detailsBack"));
    back->setText(QStringLiteral("←"));
    back->setFixedSize(40, 40);
    // The navigator is looked up at the press, since the screen may not yet sit inside one while
    // it is being constructed. Without one the press does nothing.
    connect(back, &QToolButton::clicked, this, [this] {
        if (Navigator *nav = Navigator::of(this))
            nav->pop();
    });
    bar->addWidget(back);
    m_title = new QLabel;
    m_title->setObjectName(QStringLiteral("detailsTitle"));
    bar->addWidget(m_title, 1);
    auto *refresh = new QToolButton;
    refresh->setObjectName(QStringLiteral("detailsRefresh"));
    refresh->setText(QStringLiteral("⟳"));
    refresh->setFixedSize(40, 40);
    // This only asks the provider to refresh; the page itself redraws when the provider signals a
    // change.
    connect(refresh, &QToolButton::clicked, this, [this] { m_orders.refresh(); });
    bar->addWidget(refresh);
    column->addLayout(bar);
    m_scroll = new QScrollArea;
    // The page follows the width of the scroll area, which the word-wrapped labels rely on.
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    column->addWidget(m_scroll, 1);

    // The previews are held in callable members, and runOrderAction opens them through these
    // instead of naming the dialogs itself.
    openKitchenTicket = [this](const Order &o, const QList<OrderItem> &items) { KotPreviewDialog::open(this, o, items); };
    openBill = [this](const Order &o, const QList<OrderItem> &items) { BillPreviewDialog::open(this, o, items); };
    // Redrawn on the next turn: a notification may come from inside a click
    // on one of the page's own buttons, which must not be deleted under it.
    connect(&m_orders, &OrderProvider::changed, this, &OrderDetailsScreen::scheduleRebuild);
    // The first build can run at once, as there are no page buttons yet to delete. It also gives
    // the scroll area the widget that button() dereferences.
    rebuild();
}

// Merges requests: three change signals in one turn lead to one redraw. The timer is tied to the
// screen, so it does not fire after the screen is destroyed.
void OrderDetailsScreen::scheduleRebuild()
{
    if (m_rebuildPending)
        return;
    m_rebuildPending = true;
    QTimer::singleShot(0, this, [this] {
        // Cleared before the rebuild, so that a change signalled during it schedules another
        // redraw instead of being dropped.
        m_rebuildPending = false;
        rebuild();
    });
}

// Finds the first button on the current page whose text matches exactly, or null. Several items
// can carry the same label, and the pointer is good only until a redraw replaces the page.
QPushButton *OrderDetailsScreen::button(const QString &label) const
{
    for (QPushButton *b : m_scroll->widget()->findChildren<QPushButton *>())
        if (b->text() == label)
            return b;
    return nullptr;
}

void OrderDetailsScreen::rebuild()
{
    using namespace OrderDetailsPresenter;
    // Stored in the member first because the press handlers read the order from there. The
    // reference below stays valid for the whole rebuild.
    m_shown = liveOrder(m_orders.orders(), m_openedWith);
    const Order &o = m_shown;
    m_title->setText(QStringLiteral("Order #%1").arg(o.orderNumber));
    // The position must be read before the old page is taken out. On the first build there is no
    // page and it is 0.
    const int scroll = m_scroll->widget() ? m_scroll->verticalScrollBar()->value() : 0;
    const std::vector<OrderItem> items = m_orders.getOrderItems(o.id);
    const bool loading = m_orders.isOrderLoading(o.id);
    const bool taxIncluded = StorageManager::instance().getTaxIncluded();

    // The new page is filled completely while the old one stays in place, and the two are swapped
    // at the end.
    auto *page = new QWidget;
    auto *col = new QVBoxLayout(page);
    col->setContentsMargins(16, 8, 16, 24);
    col->setSpacing(12);

    // Summary.
    QVBoxLayout *body = nullptr;
    // No heading is passed because this one shares its row with the status chip.
    QFrame *summary = section({}, body);
    auto *headRow = new QHBoxLayout;
    auto *heading = new QLabel(QStringLiteral("Order Summary"));
    heading->setObjectName(QStringLiteral("detailsHeading"));
    headRow->addWidget(heading, 1);
    auto *chip = new QLabel(o.status.toUpper());
    chip->setStyleSheet(chipStyle(orderStatusColor(o.status)));
    headRow->addWidget(chip);
    body->addLayout(headRow);
    for (const SummaryRow &row : summaryRows(o, m_tables.tables())) {
        if (row.kind == SummaryRow::Kind::Divider) {
            auto *line = new QFrame;
            line->setFrameShape(QFrame::HLine);
            line->setObjectName(QStringLiteral("detailsDivider"));
            body->addWidget(line);
            continue;
        }
        auto *r = new QHBoxLayout;
        auto *label = new QLabel(row.label);
        auto *value = new QLabel(row.value);
        value->setObjectName(QStringLiteral("summaryValue"));
        // The value labels share one object name, so this property tells which row a value belongs
        // to.
        value->setProperty("rowLabel", row.label);
        QColor c = AppColors::getTextSecondaryColor();
        switch (row.kind) {
        case SummaryRow::Kind::ProductTotal: c = QColor::fromRgba(0xFF1976D2); break;
        case SummaryRow::Kind::Discount: c = QColor::fromRgba(0xFFF57C00); break;
        case SummaryRow::Kind::Credit: c = QColor::fromRgba(0xFFD32F2F); break;
        case SummaryRow::Kind::Total: c = AppColors::primary(); break;
        default: break;
        }
        // The text doubles as a flag: it is non-empty only for the total row, whose label then
        // gets the same large bold style. Its leading space separates it from the colour rule it
        // is appended to.
        const QString big = row.kind == SummaryRow::Kind::Total ? QStringLiteral(" font-size: 18px; font-weight: bold;") : QString();
        value->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(c)) + big);
        if (!big.isEmpty())
            label->setStyleSheet(big);
        r->addWidget(label, 1);
        r->addWidget(value);
        body->addLayout(r);
    }
    if (const QString cashback = cashbackBoxText(o); !cashback.isEmpty()) {
        auto *box = new QLabel(QStringLiteral("★ ") + cashback);
        box->setWordWrap(true);
        box->setStyleSheet(QStringLiteral("color: %1; background: %2; border-radius: 8px; padding: 8px;")
                               .arg(cssColor(OrderColors::blue()), cssColor(AppColors::withOpacity(OrderColors::blue(), 0.1))));
        body->addWidget(box);
    }
    col->addWidget(summary);

    // Items.
    QFrame *itemsSection = section(QStringLiteral("Order Items (%1)").arg(items.size()), body);
    // An empty order keeps its section, with the heading "Order Items (0)" and this line below it.
    if (items.empty())
        body->addWidget(new QLabel(QStringLiteral("No items found")));
    for (const OrderItem &item : items) {
        const QString shown = shownItemStatus(item, o);
        // Taken from the shown status, so that cancelling the order strikes out its items whatever
        // their own status is.
        const bool cancelled = shown == QLatin1String("cancelled");
        auto *card = new QFrame;
        card->setObjectName(QStringLiteral("detailsItem"));
        // The id selector limits the border and background to the card; a bare rule would also
        // apply to the labels inside it.
        if (cancelled)
            card->setStyleSheet(QStringLiteral("#detailsItem { background: %1; border: 1px solid %2; border-radius: 8px; }")
                                    .arg(cssColor(AppColors::withOpacity(OrderColors::red(), 0.06)), cssColor(AppColors::withOpacity(OrderColors::red(), 0.3))));
        auto *cl = new QVBoxLayout(card);
        // Empty for items that are not cancelled, so it can be put in front of the label styles
        // below without a further test.
        const QString struck = cancelled ? QStringLiteral("color: %1; text-decoration: line-through;").arg(cssColor(AppColors::withOpacity(OrderColors::red(), 0.7))) : QString();
        auto *top = new QHBoxLayout;
        auto *name = new QLabel(OrderCardPresenter::lineName(item));
        name->setWordWrap(true);
        name->setStyleSheet(struck + QStringLiteral("font-weight: bold;"));
        top->addWidget(name, 1);
        auto *ichip = new QLabel(shown.toUpper());
        ichip->setStyleSheet(chipStyle(itemStatusColor(shown)));
        top->addWidget(ichip, 0, Qt::AlignTop);
        cl->addLayout(top);
        if (showsOrderedBy(item, o)) {
            auto *by = new QLabel(QStringLiteral("👤 Ordered by: ") + item.user.value_or(QString()));
            by->setStyleSheet(QStringLiteral("font-style: italic; font-size: 11px;"));
            cl->addWidget(by);
        }
        auto *price = new QHBoxLayout;
        auto *pt = new QLabel(priceText(item, taxIncluded));
        pt->setStyleSheet(struck);
        price->addWidget(pt, 1);
        auto *lt = new QLabel(lineTotalText(item));
        lt->setStyleSheet(struck + QStringLiteral("font-weight: bold;"));
        price->addWidget(lt);
        cl->addLayout(price);
        if (!item.notes.isEmpty()) {
            auto *notes = new QLabel(QStringLiteral("Notes: ") + item.notes);
            notes->setWordWrap(true);
            notes->setStyleSheet(struck + QStringLiteral("font-style: italic; font-size: 11px;"));
            cl->addWidget(notes);
        }
        // The button is disabled while the order is loading or while a request for this item is
        // out. Other items of the same order stay usable in the second case.
        if (const auto action = itemAction(item, o)) {
            QPushButton *b = actionButton(*action, !loading && !m_itemsInFlight.contains(item.id));
            // The handler captures copies of the id and the value, because the item and the action
            // are locals that are gone when the button is pressed.
            const int64_t id = item.id;
            const QString value = action->value;
            connect(b, &QPushButton::clicked, this, [this, id, value] { runItemAction(id, value); });
            cl->addWidget(b, 0, Qt::AlignLeft);
        }
        body->addWidget(card);
    }
    col->addWidget(itemsSection);

    // Order actions.
    const auto actions = orderActions(o.status);
    if (!actions.empty()) {
        QFrame *actionsSection = section(QStringLiteral("Order Actions"), body);
        auto *flowHost = new QWidget;
        auto *flow = new FlowLayout(flowHost);
        for (const StatusAction &a : actions) {
            // Order buttons depend on the loading flag alone; an item request in flight does not
            // disable them by itself.
            QPushButton *b = actionButton(a, !loading);
            const QString value = a.value;
            connect(b, &QPushButton::clicked, this, [this, value] { runOrderAction(value); });
            flow->addWidget(b);
        }
        body->addWidget(flowHost);
        col->addWidget(actionsSection);
    }

    // Timeline.
    QFrame *timelineSection = section(QStringLiteral("Order Timeline"), body);
    for (const TimelineEntry &e : timeline(o)) {
        // The title contains the order's status text and goes into rich text, so it is escaped to
        // keep characters such as < from being read as markup. The time consists only of formatted
        // digits and separators.
        auto *entry = new QLabel(QStringLiteral("<span style='color:%1'>●</span> <b>%2</b><br/><small>%3</small>")
                                     .arg(cssColor(e.created ? OrderColors::green() : OrderColors::grey()), e.title.toHtmlEscaped(), e.time));
        body->addWidget(entry);
    }
    col->addWidget(timelineSection);
    col->addStretch();

    // The old page has to be taken out first, since setWidget would delete it on the spot.
    // Deferred deletion lets events still being handled by its widgets finish.
    if (QWidget *old = m_scroll->takeWidget())
        old->deleteLater();
    m_scroll->setWidget(page);
    // The scroll bar limits the value to its range: a position of 800 on a page that now ends at
    // 500 lands at 500.
    m_scroll->verticalScrollBar()->setValue(scroll);
}

// Shows the text in the snack bar host found for this screen; without a host nothing is shown.
void OrderDetailsScreen::showFailure(const QString &text)
{
    if (SnackBarHost *host = SnackBarHost::of(this)) {
        SnackBar bar;
        bar.message = text;
        bar.background = OrderColors::standardRed();
        bar.durationMs = OrderColors::snackDurationMs;
        host->show(bar);
    }
}

// Handles the print commands at once and sends any other value to the provider as the new status.
// The value is passed by copy, because the coroutine continues after a wait during which a redraw
// may have deleted the button and its handler.
QCoro::Task<void> OrderDetailsScreen::runOrderAction(QString value)
{
    // A copy, since a redraw during the wait can replace m_shown.
    const Order order = m_shown;
    if (value == QLatin1String("print_kot") || value == QLatin1String("print_bill")) {
        // Cancelled items are left out of both the kitchen ticket and the bill.
        const auto active = activeOrderItems(m_orders.getOrderItems(order.id));
        const QList<OrderItem> list(active.begin(), active.end());
        (value == QLatin1String("print_kot") ? openKitchenTicket : openBill)(order, list);
        co_return;
    }
    // Becomes null if the screen is destroyed during the wait, for example after going back.
    QPointer<OrderDetailsScreen> self(this);
    std::exception_ptr failure;
    try {
        co_await m_orders.updateOrderStatus(order.id, value);
    } catch (...) {
        // The exception is kept and reported below, so it does not leave the coroutine. Success
        // adds no message here.
        failure = std::current_exception();
    }
    if (failure && self)
        self->showFailure(QStringLiteral("Failed to update order status: ") + failure_text::textOf(failure));
}

// Marks the item as busy, waits for the provider, then unmarks it and reports a failure. The mark
// is what disables the item's button in a redraw.
QCoro::Task<void> OrderDetailsScreen::runItemAction(int64_t itemId, QString value)
{
    if (m_itemsInFlight.contains(itemId))
        co_return;  // a second press of the same action while the first is out
    // Set before the wait, so that a second press finds it.
    m_itemsInFlight.insert(itemId);
    // Scheduled, not run directly, because this code still runs inside the click of a button that
    // the rebuild would replace.
    scheduleRebuild();
    QPointer<OrderDetailsScreen> self(this);
    // After the wait the members are reached through self and the provider through this pointer,
    // since the screen may be gone by then.
    OrderProvider *orders = &m_orders;
    // Here failure arrives as false with its text in the provider's error(), whereas
    // runOrderAction catches an exception.
    const bool ok = co_await orders->updateOrderItemStatus(itemId, m_shown.id, value, false);
    if (self) {
        // Unmarked after a failure as well, so that the action can be pressed again.
        self->m_itemsInFlight.remove(itemId);
        self->scheduleRebuild();
    }
    if (!ok && self) {
        // The text must be read before clearError. Clearing it keeps the same message from being
        // picked up again by a later reader.
        self->showFailure(orders->error().value_or(QStringLiteral("Failed to update item status")));
        orders->clearError();
    }
}

}  // namespace quorvel
