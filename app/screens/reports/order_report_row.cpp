/*
 * Builds the whole card for one order in the constructor, from a copy of nothing but the values it
 * formats, so a changed order needs a new row. The lower block of amounts is built at the same
 * time and starts hidden. A left click only flips that block's visibility, and the hidden flag of
 * the block is itself the expanded state.
 */
#include "app/screens/reports/order_report_row.h"
#include "app/utils/count_text.h"

#include "app/screens/reports/report_rules.h"
#include "app/screens/reports/report_widgets.h"
#include "app/theme/app_colors.h"
#include "app/theme/app_text_styles.h"
#include "app/theme/css_color.h"
#include "app/theme/theme_follow.h"
#include "app/utils/money.h"
#include "app/screens/reports/report_icons.h"
#include "app/widgets/app_icons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace quorvel {

namespace {
// The label has no parent yet; it gets one when the layout it is added to belongs to a widget. An
// empty name leaves the object name unset.
QLabel *text(const QString &value, const TextStyle &style, const QString &name = {})
{
    auto *l = new QLabel(value);
    if (!name.isEmpty())
        l->setObjectName(name);
    style.applyTo(l);
    return l;
}

// The label takes all spare width (stretch 1), which pushes the value to the right edge. Only the
// value carries the object name.
void addSummaryRow(QVBoxLayout *col, const QString &label, const QString &value, bool isTotal, const QString &name)
{
    auto *row = new QHBoxLayout;
    const TextStyle base = isTotal ? AppTextStyles::body().withWeight(700).withSize(16) : AppTextStyles::body();
    row->addWidget(text(label, base.withThemeColor(ThemeTextRole::Secondary)), 1);
    row->addWidget(text(value, base.withThemeColor(ThemeTextRole::Primary), name));
    col->addLayout(row);
}
}  // namespace

OrderReportRow::OrderReportRow(const Order &order, QWidget *parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("orderReportRow"));
    setProperty("card", true);
    setCursor(Qt::PointingHandCursor);
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(14, 12, 14, 12);
    col->setSpacing(6);

    auto *head = new QHBoxLayout;
    auto *left = new QVBoxLayout;
    left->setSpacing(2);
    left->addWidget(text(QStringLiteral("Order #%1").arg(order.orderNumber),
                         AppTextStyles::body().withWeight(700).withThemeColor(ThemeTextRole::Primary),
                         QStringLiteral("orderNumber")));
    // The fallback covers only a missing name; a name that is present but empty is shown as it is.
    left->addWidget(text(order.userName.value_or(QStringLiteral("Walk-in Customer")),
                         AppTextStyles::caption().withThemeColor(ThemeTextRole::Secondary),
                         QStringLiteral("customerName")));
    head->addLayout(left, 1);
    auto *right = new QVBoxLayout;
    right->setSpacing(4);
    right->addWidget(text(ReportRules::money(order.finalAmount),
                          AppTextStyles::body().withWeight(700).withColor(AppColors::primary()),
                          QStringLiteral("finalAmount")),
                     0, Qt::AlignRight);
    const QColor statusColor = ReportRules::statusColor(order.status);
    auto *chip = text(order.status.toUpper(), AppTextStyles::caption().withWeight(600).withColor(statusColor),
                      QStringLiteral("statusChip"));
    // The chip's background is its own text colour at 10 percent opacity, so both follow the
    // status together.
    chip->setStyleSheet(QStringLiteral("background: %1; border-radius: 6px; padding: 2px 8px;")
                            .arg(cssColor(AppColors::withOpacity(statusColor, 0.10))));
    right->addWidget(chip, 0, Qt::AlignRight);
    head->addLayout(right);
    col->addLayout(head);

    auto *line = new QHBoxLayout;
    line->setSpacing(6);
    line->addWidget(ReportWidgets::iconLabel(ReportIcons::schedule, 14, ThemeTextRole::Secondary));
    line->addWidget(text(ReportRules::createdText(order.createdOn),
                         AppTextStyles::caption().withThemeColor(ThemeTextRole::Secondary),
                         QStringLiteral("createdTime")),
                    1);
    // A missing item count is shown as 0 items.
    line->addWidget(text(CountText::of(order.itemsCount.value_or(0), QStringLiteral("item"), QStringLiteral("items")),
                         AppTextStyles::caption().withThemeColor(ThemeTextRole::Secondary),
                         QStringLiteral("itemCount")));
    col->addLayout(line);

    m_details = new QFrame;
    m_details->setObjectName(QStringLiteral("orderSummary"));
    m_details->setProperty("tint", true);
    auto *dl = new QVBoxLayout(m_details);
    dl->setContentsMargins(12, 10, 12, 10);
    dl->setSpacing(6);
    addSummaryRow(dl, QStringLiteral("Subtotal"), ReportRules::money(order.totalAmount), false, QStringLiteral("subtotalValue"));
    // Discount and tax get a line only when above zero, so an order with neither shows just
    // Subtotal and Total.
    if (order.discount > 0)
        addSummaryRow(dl, QStringLiteral("Discount"), Money::minusRupeesFixed(order.discount, 2), false,
                      QStringLiteral("discountValue"));
    if (order.taxAmount > 0)
        addSummaryRow(dl, QStringLiteral("Tax"), ReportRules::money(order.taxAmount), false, QStringLiteral("taxValue"));
    auto *divider = new QFrame;
    divider->setFrameShape(QFrame::HLine);
    setThemedStyleSheet(divider, [=] { return QStringLiteral("color: %1;").arg(cssColor(AppColors::getGlassBorderColor())); });
    dl->addWidget(divider);
    // The total is the order's own final amount, not a sum of the lines above it.
    addSummaryRow(dl, QStringLiteral("Total"), ReportRules::money(order.finalAmount), true, QStringLiteral("totalValue"));
    // The explicit hide is needed because Qt shows child widgets along with their parent unless
    // they were hidden by name.
    m_details->setVisible(false);
    col->addWidget(m_details);
}

bool OrderReportRow::isExpanded() const
{
    // Asks for the block's own hidden flag, not isVisible(), which would also be false while the
    // row or a parent is not on screen.
    return !m_details->isHidden();
}

void OrderReportRow::setExpanded(bool expanded)
{
    m_details->setVisible(expanded);
}

void OrderReportRow::mouseReleaseEvent(QMouseEvent *event)
{
    // The button must be released inside the row, so dragging off it before letting go cancels the
    // click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        setExpanded(!isExpanded());
    QFrame::mouseReleaseEvent(event);
}

}  // namespace quorvel
