/*
 * Builds the order card's dialogs and hands a confirmation to the callback it was given; nothing
 * is sent from here. The two cancel questions are plain AppDialog specs, while the paid dialog is
 * laid out by hand and gets a warning list only when items are unserved. Texts, colours by status
 * and the plan of what to serve come from OrderCardPresenter. The answer comes through the
 * callback, not through the return value, which is the overlay.
 */
#include "app/screens/orders/order_cancel_dialogs.h"

#include "app/screens/orders/order_card_presenter.h"
#include "app/theme/app_colors.h"
#include "app/theme/css_color.h"
#include "app/widgets/app_dialog.h"
#include "app/widgets/button_text.h"
#include "app/widgets/modal_overlay.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace quorvel {

ModalOverlay *OrderCancelDialogs::confirmOrderCancel(QWidget *anchor, const Order &order, std::function<void()> onConfirmed)
{
    AppDialog::Spec spec;
    spec.title = QStringLiteral("⊘ Cancel Order");
    spec.text = OrderCardPresenter::orderCancelText(order);
    spec.buttons = {{QStringLiteral("No"), false, OrderColors::grey(), false},
                    {QStringLiteral("Yes, Cancel Order"), true, OrderColors::red(), true}};
    // An invalid QVariant converts to false, so a dialog that ends without a result counts as No.
    // An empty onConfirmed is allowed and simply does nothing.
    return AppDialog::show(anchor, spec, [onConfirmed](const QVariant &result) {
        if (result.toBool() && onConfirmed)
            onConfirmed();
    });
}

ModalOverlay *OrderCancelDialogs::confirmItemCancel(QWidget *anchor, const OrderItem &item, std::function<void()> onConfirmed)
{
    AppDialog::Spec spec;
    spec.title = QStringLiteral("✕ Cancel Item");
    spec.text = OrderCardPresenter::itemCancelText(item);
    spec.buttons = {{QStringLiteral("No"), false, OrderColors::grey(), false},
                    {QStringLiteral("Yes, Cancel"), true, OrderColors::red(), true}};
    // Same rule as for the order: only a result that reads as true runs the callback. The item's
    // id is not passed along, so the caller has to capture it.
    return AppDialog::show(anchor, spec, [onConfirmed](const QVariant &result) {
        if (result.toBool() && onConfirmed)
            onConfirmed();
    });
}

ModalOverlay *OrderCancelDialogs::showServeAll(QWidget *anchor, const Order &order, const std::vector<OrderItem> &items,
                                               std::function<void(std::vector<int64_t>)> onConfirmed)
{
    // The plan holds the question, the button text and the ids to serve; the unserved list only
    // feeds the warning. Both are taken from the items as they are now, so later changes to the
    // order do not reach an open dialog.
    const auto plan = OrderCardPresenter::serveAllPlan(items);
    const auto unserved = OrderCardPresenter::unservedItems(items);

    QFrame *card = AppDialog::emptyCard();
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(20, 16, 20, 20);
    column->setSpacing(12);

    auto *titleRow = new QHBoxLayout;
    auto *titles = new QVBoxLayout;
    auto *title = new QLabel(QStringLiteral("💳 Mark Order as Paid"));
    title->setObjectName(QStringLiteral("dialogTitle"));
    auto *number = new QLabel(QStringLiteral("Order #%1").arg(order.orderNumber));
    number->setObjectName(QStringLiteral("dialogText"));
    titles->addWidget(title);
    titles->addWidget(number);
    titleRow->addLayout(titles, 1);
    auto *close = new QToolButton;
    close->setObjectName(QStringLiteral("serveAllClose"));
    close->setText(QStringLiteral("✕"));
    close->setAutoRaise(true);
    titleRow->addWidget(close, 0, Qt::AlignTop);
    column->addLayout(titleRow);

    if (!unserved.empty()) {
        auto *warning = new QFrame;
        warning->setObjectName(QStringLiteral("serveAllWarning"));
        // The rule names the frame by its object name, so border and background do not spread to
        // the labels inside, which are QFrames too.
        warning->setStyleSheet(QStringLiteral("#serveAllWarning { background: %1; border: 1px solid %2; border-radius: 8px; }")
                                   .arg(cssColor(AppColors::withOpacity(OrderColors::orange(), 0.1)), cssColor(AppColors::withOpacity(OrderColors::orange(), 0.4))));
        auto *wl = new QVBoxLayout(warning);
        auto *heading = new QLabel(QStringLiteral("⚠ Unserved Items (%1)").arg(unserved.size()));
        heading->setStyleSheet(QStringLiteral("color: %1; font-weight: bold;").arg(cssColor(OrderColors::orange())));
        wl->addWidget(heading);
        auto *list = new QWidget;
        auto *ll = new QVBoxLayout(list);
        ll->setContentsMargins(0, 0, 0, 0);
        for (const OrderItem &item : unserved) {
            auto *row = new QHBoxLayout;
            // The quantity is filled in first. With the name first, a percent sign and digit in it
            // would be taken as the place for the next argument.
            auto *name = new QLabel(QStringLiteral("%1x  %2").arg(item.quantity).arg(OrderCardPresenter::lineName(item)));
            name->setObjectName(QStringLiteral("dialogText"));
            row->addWidget(name, 1);
            auto *chip = new QLabel(item.status.toUpper());
            const QColor c = OrderCardPresenter::serveAllStatusColor(item.status);
            chip->setStyleSheet(QStringLiteral("color: %1; background: %2; border-radius: 6px; padding: 2px 8px; font-weight: bold;")
                                    .arg(cssColor(c), cssColor(AppColors::withOpacity(c, 0.15))));
            row->addWidget(chip);
            ll->addLayout(row);
        }
        auto *scroll = new QScrollArea;
        scroll->setWidget(list);
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        // 50 pixels for each item up to 250: three items get 150, five get 250, and from the sixth
        // on the height stays and longer content scrolls.
        scroll->setFixedHeight(std::min(250, 50 * static_cast<int>(unserved.size())));
        wl->addWidget(scroll);
        column->addWidget(warning);
    }
    auto *question = new QLabel(plan.question);
    question->setObjectName(QStringLiteral("dialogText"));
    question->setWordWrap(true);
    column->addWidget(question);
    auto *confirm = new QPushButton(literalButtonText(plan.buttonText));
    confirm->setObjectName(QStringLiteral("serveAllConfirm"));
    confirm->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; }").arg(cssColor(OrderColors::green())));
    column->addWidget(confirm);

    ModalOverlay::Options options;
    options.barrierDismissible = false;
    options.maxContentWidth = 400;
    options.maxHeightShare = 0.8;
    ModalOverlay *overlay = ModalOverlay::open(anchor, card, options);
    // Without an overlay the card is still owned here and has to be deleted. The buttons are
    // connected only after this check, because their handlers use the overlay.
    if (!overlay) {
        delete card;
        return nullptr;
    }
    // Closes without a result and without calling onConfirmed. The overlay is the context object,
    // so the connection ends with it.
    QObject::connect(close, &QToolButton::clicked, overlay, [overlay] { overlay->close(); });
    std::vector<int64_t> ids = plan.itemsToServe;
    // The ids are captured by value, since plan is gone when the button is pressed. The callback
    // also runs with an empty list, which is the case of an order with nothing left to serve.
    QObject::connect(confirm, &QPushButton::clicked, overlay, [overlay, ids, onConfirmed] {
        overlay->close(true);
        if (onConfirmed)
            onConfirmed(ids);
    });
    return overlay;
}

}  // namespace quorvel
