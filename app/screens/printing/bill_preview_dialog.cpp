/*
 * Lays out one order as an on-screen receipt and opens it in a framed dialog beside a print
 * button. The entry point builds the button and the receipt body, then gives both to the preview
 * frame along with the sizing function. The body is a snapshot: organization details, the clock
 * and the order are read once while it is built, and a later change to them does not reach an open
 * dialog. Totals come as ready strings from OrderCalculations, and optional rows appear when their
 * amount is above zero. The logo is the one part that may arrive later, so it carries its own
 * loading and failure display.
 */
#include "app/screens/printing/bill_preview_dialog.h"

#include "app/screens/printing/preview_frame.h"
#include "app/screens/printing/printer_action_button.h"
#include "app/services/thermal_printer_byte_generator.h"
#include "app/theme/app_colors.h"
#include "app/theme/css_color.h"
#include "app/theme/theme_follow.h"
#include "app/utils/clock.h"
#include "app/utils/log.h"
#include "app/utils/money.h"
#include "app/utils/order_calculations.h"
#include "app/utils/receipt_text.h"
#include "app/utils/storage_manager.h"
#include "app/widgets/app_icons.h"
#include "app/widgets/busy_indicator.h"
#include "app/widgets/network_image.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace quorvel {

namespace {

// The order-type badge of every type but delivery.
const QColor kBadgeOrange = QColor::fromRgba(0xFFFF9800);

QFont receiptFont(int pixelSize, int weight = QFont::Normal)
{
    QFont f(QStringLiteral("Courier"));
    // The hint makes Qt pick another typewriter-style font where Courier is not installed, so the
    // receipt look survives.
    f.setStyleHint(QFont::TypeWriter);
    f.setPixelSize(pixelSize);
    f.setWeight(QFont::Weight(weight));
    return f;
}

QLabel *text(const QString &value, const QString &name, int size = 13, int weight = QFont::Normal,
             Qt::Alignment align = Qt::AlignLeft, std::optional<QColor> color = std::nullopt)
{
    // The label has no parent yet; it gets one when the layout it is added to belongs to a widget.
    auto *label = new QLabel(value);
    label->setObjectName(name);
    label->setFont(receiptFont(size, weight));
    label->setAlignment(align | Qt::AlignVCenter);
    label->setWordWrap(true);
    // Without a colour no style sheet is set, and the label keeps the text colour it inherits.
    if (color)
        label->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(*color)));
    return label;
}

QFrame *rule(int thickness)
{
    auto *line = new QFrame;
    line->setFixedHeight(thickness);
    // The sheet is passed as a function rather than a finished string, so the colour is looked up
    // whenever that function runs.
    setThemedStyleSheet(line, [=] { return QStringLiteral("background: %1;").arg(cssColor(AppColors::getTextSecondaryColor())); });
    return line;
}

// A label at the left edge and its value at the right edge.
void amountRow(QVBoxLayout *col, const QString &key, const QString &label, const QString &value, int size = 13,
               int labelWeight = QFont::Normal, int valueWeight = QFont::Normal, std::optional<QColor> valueColor = {})
{
    // The key names both labels: "tax" gives "taxLabel" and "taxValue". The stretch between them
    // pushes the value to the right edge, and valueColor tints the value but not its label.
    auto *row = new QHBoxLayout;
    row->addWidget(text(label, key + QStringLiteral("Label"), size, labelWeight));
    row->addStretch(1);
    row->addWidget(text(value, key + QStringLiteral("Value"), size, valueWeight, Qt::AlignRight, valueColor));
    col->addLayout(row);
}

QString fixed2(double v)
{
    return Money::rupeesFixed(v, 2);
}

// Returns one of two widgets. A missing or blank address gives the fixed placeholder box at once;
// otherwise a network image is returned that shows a ring while loading and paints a similar box
// itself if the load fails.
QWidget *logoView(const std::optional<QString> &address)
{
    // Copied by value into the lambdas below, because the error painter can run long after this
    // function has returned.
    const QColor primary = AppColors::primary();
    auto placeholder = [primary] {
        auto *box = new QLabel;
        box->setObjectName(QStringLiteral("logoPlaceholder"));
        box->setFixedSize(50, 50);
        box->setAlignment(Qt::AlignCenter);
        box->setPixmap(AppIcons::pixmap(AppIcons::restaurant, 28, primary));
        box->setStyleSheet(QStringLiteral("background: %1; border-radius: 8px;").arg(cssColor(AppColors::withOpacity(primary, 0.1))));
        return box;
    };
    if (!address || address->trimmed().isEmpty())
        return placeholder();
    auto *image = new NetworkImage;
    image->setObjectName(QStringLiteral("logoImage"));
    // 30 high; a failed load shows the 50 by 50 placeholder box instead.
    image->setFixedSize(160, 30);
    // The ring is a child of the image, so it moves and dies with it. It is placed by hand at x =
    // (160 - 30) / 2 = 65, which centres it across the image.
    auto *ring = new BusyIndicator(image, 30, 3);
    ring->setObjectName(QStringLiteral("logoLoading"));
    ring->setColor(primary);
    ring->move((160 - 30) / 2, 0);
    // Connected before setUrl so that the first state change is already seen. With the ring as
    // context, the connection ends when the ring is destroyed.
    QObject::connect(image, &NetworkImage::stateChanged, ring, [image, ring](NetworkImage::State state) {
        ring->setVisible(state == NetworkImage::State::Loading);
        // The image is 30 high for a logo, too low for the 50 high placeholder box, so a failure
        // makes room for it.
        if (state == NetworkImage::State::Failed)
            image->setFixedSize(160, 50);
    });
    image->setErrorPainter([primary](QPainter &p, const QRect &r) {
        const QRect box(r.center().x() - 25, r.center().y() - 25, 50, 50);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(AppColors::withOpacity(primary, 0.1));
        p.drawRoundedRect(box, 8, 8);
        // The icon is 28 wide and high; stepping back 14 from the middle of the box centres it.
        p.drawPixmap(box.center() - QPoint(14, 14), AppIcons::pixmap(AppIcons::restaurant, 28, primary));
    });
    image->setUrl(*address);
    return image;
}

// The bill laid out like the printed receipt.
QWidget *billBody(const Order &order, const QList<OrderItem> &orderItems)
{
    StorageManager &store = StorageManager::instance();
    // Nothing is read from the store before it is ready. The name then falls back to "RESTAURANT",
    // and the logo, footer and GST number count as absent.
    const bool ready = store.isReady();
    const QString orgName = (ready ? store.getOrganizationName() : std::nullopt).value_or(QStringLiteral("Restaurant")).toUpper();
    const auto logo = ready ? store.getOrganizationLogo() : std::nullopt;
    const auto footer = ready ? store.getOrganizationBillFooter() : std::nullopt;
    const auto gst = ready ? store.getOrganizationGstNumber() : std::nullopt;
    // One reading serves both the full date near the top and the short date at the bottom, so the
    // two cannot disagree. It is the time the preview is built, not the time the order was
    // created.
    const QDateTime now = Clock::current().nowDateTime();

    log::debug(QStringLiteral("🔍 BillPreviewDialog: orderItems.length = %1").arg(orderItems.size()));
    Json lines = Json::array();
    for (const OrderItem &item : orderItems)
        lines.push_back(item.toJson());
    log::debug(QStringLiteral("🔍 BillPreviewDialog: orderItems = ") + QString::fromStdString(lines.dump()));
    OrderCalculations::debugCalculations(order);

    auto *body = new QWidget;
    body->setObjectName(QStringLiteral("billBody"));
    auto *col = new QVBoxLayout(body);
    col->setContentsMargins(8, 8, 8, 8);
    col->setSpacing(6);

    col->addWidget(logoView(logo), 0, Qt::AlignHCenter);
    col->addWidget(text(orgName, QStringLiteral("organizationName"), 18, QFont::Bold, Qt::AlignHCenter));
    col->addWidget(rule(1));

    auto *receiptRow = new QHBoxLayout;
    receiptRow->addStretch(1);
    receiptRow->addWidget(text(QStringLiteral("RECEIPT #%1").arg(order.orderNumber), QStringLiteral("receiptNumber"), 15, QFont::Bold));
    // An order without a type gets no badge. "pickup" reads "DINE IN"; other types are shown in
    // capitals, so "delivery" becomes "DELIVERY" on the success colour and the rest stay orange.
    // The comparison is case-sensitive.
    if (order.orderType && !order.orderType->isEmpty()) {
        const QString type = *order.orderType;
        const QString badgeText = type == QLatin1String("pickup") ? QStringLiteral("DINE IN") : type.toUpper();
        const QColor badgeColor = type == QLatin1String("delivery") ? AppColors::success() : kBadgeOrange;
        auto *badge = text(badgeText, QStringLiteral("orderTypeBadge"), 11, QFont::Bold, Qt::AlignCenter, QColor(Qt::white));
        badge->setWordWrap(false);
        // This replaces the style sheet that text() has just set, which is why the white text
        // colour is repeated here.
        badge->setStyleSheet(QStringLiteral("color: white; background: %1; border-radius: 4px; padding: 2px 6px;").arg(cssColor(badgeColor)));
        receiptRow->addWidget(badge);
    }
    receiptRow->addStretch(1);
    col->addLayout(receiptRow);
    col->addWidget(text(QStringLiteral("Date: ") + now.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), QStringLiteral("date"), 12, QFont::Normal, Qt::AlignHCenter));
    // The customer line is left out for an unset or empty name and for the stored name "Walk-in".
    if (order.userName && !order.userName->isEmpty() && *order.userName != QLatin1String("Walk-in"))
        col->addWidget(text(QStringLiteral("TO: ") + *order.userName, QStringLiteral("customer"), 13, QFont::Normal, Qt::AlignHCenter));

    const QList<OrderItem> rows = PreviewFrame::activeLines(orderItems);
    // One line with gst above 0 is enough to give the whole table a TAX column.
    bool showTax = false;
    for (const OrderItem &item : orderItems)
        showTax = showTax || item.gst > 0;

    auto *table = new QGridLayout;
    table->setHorizontalSpacing(6);
    table->setColumnStretch(0, 5);
    table->setColumnStretch(1, 2);
    // The amount sits in column 2 without tax and moves to 3 when TAX takes column 2. The rows
    // below use the same variable, so header and rows shift together.
    int amountColumn = 2;
    if (showTax) {
        table->setColumnStretch(2, 2);
        amountColumn = 3;
    }
    table->setColumnStretch(amountColumn, 3);
    table->addWidget(text(QStringLiteral("ITEM"), QStringLiteral("headItem"), 13, QFont::Bold), 0, 0);
    table->addWidget(text(QStringLiteral("QTY"), QStringLiteral("headQty"), 13, QFont::Bold, Qt::AlignHCenter), 0, 1);
    if (showTax)
        table->addWidget(text(QStringLiteral("TAX"), QStringLiteral("headTax"), 13, QFont::Bold, Qt::AlignHCenter), 0, 2);
    table->addWidget(text(QStringLiteral("AMOUNT"), QStringLiteral("headAmount"), 13, QFont::Bold, Qt::AlignRight), 0, amountColumn);
    col->addLayout(table);
    col->addWidget(rule(1));

    auto *items = new QGridLayout;
    items->setHorizontalSpacing(6);
    // Heading and items are separate grids because a rule runs between them. Copying the stretch
    // factors, with the same spacing, keeps their columns in step; a change to the heading's
    // factors carries over by itself.
    for (int c = 0; c <= amountColumn; ++c)
        items->setColumnStretch(c, table->columnStretch(c));
    int r = 0;
    for (const OrderItem &item : rows) {
        const QString name = PreviewFrame::lineName(item);
        log::debug(QStringLiteral("🔍 BillPreviewDialog: Processing item %1 with quantity %2 and price %3")
                       .arg(name).arg(item.quantity).arg(item.unitPrice));
        items->addWidget(text(name, QStringLiteral("itemName")), r, 0);
        items->addWidget(text(QString::number(item.quantity), QStringLiteral("itemQty"), 13, QFont::Normal, Qt::AlignHCenter), r, 1);
        if (showTax)
            items->addWidget(text(fixed2(item.gst), QStringLiteral("itemTax"), 13, QFont::Normal, Qt::AlignHCenter), r, 2);
        // The line amount is unit price times quantity: 3 at 40 gives 120 with two decimals. The
        // quantity is converted first so that the product is computed as a double.
        items->addWidget(text(fixed2(item.unitPrice * double(item.quantity)), QStringLiteral("itemAmount"), 13, QFont::Normal, Qt::AlignRight), r, amountColumn);
        ++r;
    }
    col->addLayout(items);
    col->addWidget(rule(1));

    const QColor green = AppColors::success();
    amountRow(col, QStringLiteral("subtotal"), QStringLiteral("Subtotal:"), OrderCalculations::getSubtotalString(order));
    // Rows from here on are skipped at zero, apart from the product total and the final total,
    // which are printed on every bill.
    if (order.taxAmount > 0)
        amountRow(col, QStringLiteral("tax"), QStringLiteral("Tax:"), OrderCalculations::getTaxString(order));
    amountRow(col, QStringLiteral("productTotal"), QStringLiteral("Product Total:"), OrderCalculations::getProductTotalString(order), 13, QFont::DemiBold, QFont::DemiBold);
    if (order.deliveryCharge > 0)
        amountRow(col, QStringLiteral("delivery"), QStringLiteral("Delivery Charge:"), fixed2(order.deliveryCharge));
    if (order.discount > 0)
        amountRow(col, QStringLiteral("discount"), QStringLiteral("Discount:"), OrderCalculations::getDiscountString(order));
    if (order.usedCredits > 0)
        amountRow(col, QStringLiteral("cashbackUsed"), QStringLiteral("Cashback Used:"), OrderCalculations::getCashbackString(order), 13, QFont::Normal, QFont::Bold);
    if (order.earnedCredits > 0)
        amountRow(col, QStringLiteral("cashbackEarned"), QStringLiteral("Cashback Earned:"), Money::kRupeeSign + QString::number(order.earnedCredits), 13, QFont::Normal, QFont::Bold, green);
    // The combined saving needs both credits: 20 used and 5 earned give 25. With just one of them
    // the sum would repeat the row above, so it is left out.
    if (order.usedCredits > 0 && order.earnedCredits > 0)
        amountRow(col, QStringLiteral("saving"), QStringLiteral("Your Total Saving:"), Money::kRupeeSign + QString::number(order.usedCredits + order.earnedCredits), 13, QFont::Bold, QFont::Bold, green);
    col->addWidget(rule(2));
    amountRow(col, QStringLiteral("total"), QStringLiteral("TOTAL:"), OrderCalculations::getFinalAmountRoundedString(order), 17, QFont::Bold, QFont::Bold);
    col->addWidget(rule(1));
    col->addWidget(text(QStringLiteral("Thank you for choosing"), QStringLiteral("thanks"), 13, QFont::Bold, Qt::AlignHCenter));
    col->addWidget(text(orgName, QStringLiteral("thanksName"), 13, QFont::Bold, Qt::AlignHCenter));
    if (footer && !footer->isEmpty())
        col->addWidget(text(*footer, QStringLiteral("footer"), 12, QFont::Normal, Qt::AlignHCenter));
    col->addWidget(rule(1));
    col->addWidget(text(ReceiptText::formatShortDate(now) + QStringLiteral(" | ") + ThermalPrinterByteGenerator::websiteHost(),
                        QStringLiteral("shortDate"), 11, QFont::Normal, Qt::AlignHCenter));
    if (gst && !gst->isEmpty())
        col->addWidget(text(QStringLiteral("GSTIN: ") + *gst, QStringLiteral("gstin"), 11, QFont::Bold, Qt::AlignHCenter));
    // Takes up spare height at the bottom so that the rows stay packed at the top on a short bill.
    col->addStretch(1);
    return body;
}

}  // namespace

// The sizing function is passed as a pointer, so the frame can ask for a size for the window it is
// in. The callback is moved on to the frame, which handles closing.
ModalOverlay *BillPreviewDialog::open(QWidget *anchor, const Order &order, const QList<OrderItem> &orderItems,
                                      std::function<void()> onClosed)
{
    auto *button = new PrinterActionButton(PrinterActionType::bill, order, orderItems);
    auto *frame = new PreviewFrame(AppIcons::receipt, QStringLiteral("Bill Preview - Order #%1").arg(order.orderNumber),
                                   billBody(order, orderItems), button, &BillPreviewDialog::sizeFor,
                                   PreviewFrame::Style{});
    return PreviewFrame::open(anchor, frame, std::move(onClosed));
}

// The content hint is ignored, so a long bill does not make the dialog taller. Fractions are cut
// off: a 1600 by 900 window gives 880 by 810, and one 1000 wide gives 650.
QSize BillPreviewDialog::sizeFor(const QSize &window, const QSize &)
{
    const double share = window.width() >= 1400 ? 0.55 : (window.width() >= 900 ? 0.65 : 0.9);
    return {int(window.width() * share), int(window.height() * 0.9)};
}

}  // namespace quorvel
