/*
 * Lays out an order for the kitchen, with quantities and names but no prices, and opens it in the
 * preview frame beside a print button. The body is built once from the order and its active lines,
 * top to bottom, with dashed rules between the sections. While adding the rows it also counts them
 * and sums their quantities for the closing total line. The frame then uses the sizing function to
 * fit the dialog to its content and window.
 */
#include "app/screens/printing/kot_preview_dialog.h"
#include "app/utils/count_text.h"

#include "app/screens/printing/preview_frame.h"
#include "app/screens/printing/printer_action_button.h"
#include "app/theme/app_colors.h"
#include "app/theme/app_text_styles.h"
#include "app/theme/css_color.h"
#include "app/theme/theme_follow.h"
#include "app/utils/receipt_text.h"
#include "app/utils/storage_manager.h"
#include "app/widgets/app_icons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace quorvel {

namespace {

// A full-width row of 50 equal segments, grey and clear in turn.
class DashedRule : public QWidget {
public:
    DashedRule()
    {
        setFixedHeight(1);
        setObjectName(QStringLiteral("dashedRule"));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        const QColor grey = AppColors::withOpacity(QColor(Qt::gray), 0.3);
        // Divided as a double so that the segments fill the full width: 420 px gives 8.4 each,
        // where whole pixels would leave 20 px bare at the right. The step of 2 below paints the
        // even segments, so the last one is clear.
        const double segment = width() / 50.0;
        for (int i = 0; i < 50; i += 2)
            p.fillRect(QRectF(i * segment, 0, segment, 1), grey);
    }
};

QLabel *label(const QString &value, const QString &name, const TextStyle &style, Qt::Alignment align = Qt::AlignLeft)
{
    auto *l = new QLabel(value);
    l->setObjectName(name);
    style.applyTo(l);
    // Vertical centring is added to every alignment, so a quantity stays level with the middle of
    // a name that wraps.
    l->setAlignment(align | Qt::AlignVCenter);
    l->setWordWrap(true);
    return l;
}

QWidget *ticketBody(const Order &order, const QList<OrderItem> &orderItems)
{
    StorageManager &store = StorageManager::instance();
    // "RESTAURANT" stands in while the store is not ready or holds no name.
    const QString orgName =
        (store.isReady() ? store.getOrganizationName() : std::nullopt).value_or(QStringLiteral("Restaurant")).toUpper();

    auto *body = new QWidget;
    body->setObjectName(QStringLiteral("ticketBody"));
    auto *col = new QVBoxLayout(body);
    col->setContentsMargins(4, 4, 4, 4);
    col->setSpacing(8);
    TextStyle name = AppTextStyles::heading2().withThemeColor(ThemeTextRole::Primary).withWeight(700);
    name.letterSpacing = 1.2;
    col->addWidget(label(orgName, QStringLiteral("organizationName"), name, Qt::AlignHCenter));
    col->addWidget(label(QStringLiteral("KITCHEN ORDER TICKET (#%1)").arg(order.orderNumber), QStringLiteral("ticketTitle"),
                         AppTextStyles::body().withThemeColor(ThemeTextRole::Primary).withWeight(600).withThemeColor(ThemeTextRole::Secondary), Qt::AlignHCenter));
    col->addWidget(new DashedRule);

    // An unset name, an empty one and the literal "Walk-in" are treated alike. Unlike the bill,
    // the ticket still prints a customer line for them.
    const bool walkIn = !order.userName || order.userName->isEmpty() || *order.userName == QLatin1String("Walk-in");
    auto *who = new QHBoxLayout;
    who->addWidget(label(walkIn ? QStringLiteral("Customer: Walk-in") : QStringLiteral("Customer: ") + *order.userName,
                         QStringLiteral("customer"), AppTextStyles::body().withThemeColor(ThemeTextRole::Primary).withWeight(600)), 1);
    // Shows when the order was created, so reopening the ticket later gives the same time.
    who->addWidget(label(ReceiptText::formatTicketTime(order.createdOn.toDateTime()), QStringLiteral("createdOn"),
                         AppTextStyles::caption(), Qt::AlignRight));
    col->addLayout(who);
    if (order.tableNumber && !order.tableNumber->isEmpty())
        col->addWidget(label(QStringLiteral("Table: ") + *order.tableNumber, QStringLiteral("table"), AppTextStyles::body().withThemeColor(ThemeTextRole::Primary).withWeight(600)));
    col->addWidget(new DashedRule);

    // Two figures are gathered in the loop: lines of 2x and 3x give 2 rows and a quantity of 5.
    // The sum is 64 bits wide, so adding up large quantities does not overflow an int.
    int rows = 0;
    qint64 quantity = 0;
    for (const OrderItem &item : PreviewFrame::activeLines(orderItems)) {
        auto *row = new QHBoxLayout;
        auto *qty = label(QString::number(item.quantity) + u'x', QStringLiteral("itemQty"),
                          AppTextStyles::body().withThemeColor(ThemeTextRole::Primary).withWeight(700).withColor(AppColors::primary()));
        // Each row is its own layout, so a fixed quantity width is what makes the names start at
        // the same x in all rows.
        qty->setFixedWidth(48);
        row->addWidget(qty);
        row->addWidget(label(PreviewFrame::lineName(item), QStringLiteral("itemName"), AppTextStyles::body().withThemeColor(ThemeTextRole::Primary).withWeight(600)), 1);
        col->addLayout(row);
        ++rows;
        quantity += item.quantity;
    }
    col->addWidget(new DashedRule);
    col->addWidget(label(QStringLiteral("Total: %1, %2 qty").arg(CountText::of(rows, QStringLiteral("item"), QStringLiteral("items"))).arg(quantity), QStringLiteral("totalLine"),
                         AppTextStyles::body().withThemeColor(ThemeTextRole::Primary).withWeight(700), Qt::AlignHCenter));
    // Keeps a short ticket at the top when the body is taller than its rows.
    col->addStretch(1);
    return body;
}

}  // namespace

ModalOverlay *KotPreviewDialog::open(QWidget *anchor, const Order &order, const QList<OrderItem> &orderItems,
                                               std::function<void()> onClosed)
{
    // The button gets its own order and item arguments, since it prints from the data and not from
    // the widgets built below.
    auto *button = new PrinterActionButton(PrinterActionType::kot, order, orderItems);
    auto *frame = new PreviewFrame(AppIcons::restaurantMenu, QStringLiteral("KOT Preview - Order #%1").arg(order.orderNumber),
                                   ticketBody(order, orderItems), button, &KotPreviewDialog::sizeFor,
                                   PreviewFrame::Style{.ruledHeader = true, .bodyMinHeight = 200});
    return PreviewFrame::open(anchor, frame, std::move(onClosed));
}

// In a 1000 by 800 window a content height of 500 gives 500 by 500. The upper limit is raised to
// at least 300 so that qBound's bounds stay in order. The final cap wins over that minimum: a
// window 320 high gives 320 - 48 = 272.
QSize KotPreviewDialog::sizeFor(const QSize &window, const QSize &contentHint)
{
    const int width = window.width() >= 900 ? qBound(400, window.width() / 2, 600) : int(window.width() * 0.9);
    // As tall as its content, at least 300, at most 0.9 of the window.
    const int most = qMax(300, int(window.height() * 0.9));
    // Kept 24 clear of the window's top and bottom edges.
    return {width, qMin(qBound(300, contentHint.height(), most), window.height() - 48)};
}

}  // namespace quorvel
