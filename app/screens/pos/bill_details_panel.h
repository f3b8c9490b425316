#pragma once

#include "app/models/bill.h"
#include "app/models/order.h"
#include "app/models/order_item.h"
#include "app/models/quick_bill_totals.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QSet>
#include <QWidget>

#include <functional>
#include <optional>
#include <utility>

class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace quorvel {

class BillItemCard;
class BillSummary;

// The content of the bill details dialog. It draws the menu screen's Bill
// itself, and draws it again after every change of it, so what it shows is
// always what will be saved: "+" and "−" go to the menu screen's add and
// remove, a cancelled order line is left out once the back end accepted it.
class BillDetailsPanel : public QWidget {
    Q_OBJECT
public:
    using LineAction = std::function<void(const BillLine &line)>;
    // Cancels an order item; answers the refusal's text, or nothing when done.
    using CancelItem = std::function<QCoro::Task<std::optional<QString>>(int64_t orderItemId, int64_t orderId)>;

    BillDetailsPanel(Bill *bill, LineAction onAdd, LineAction onRemove, std::optional<int64_t> orderId,
                     CancelItem cancelItem, QWidget *parent = nullptr);

    QSize sizeHint() const override;

    // The shown lines (cancelled order lines left out).
    QList<BillLine> shownLines() const;
    const std::vector<BillItemCard *> &cards() const { return m_cards; }
    bool isSwipeable(int index) const;
    QStringList summaryTexts() const;
    bool isShowingEmpty() const;

    // "₹" and price × quantity in its shortest form ("₹120", "₹66.5").
    static QString amountText(const BillLine &line);
    // The temporary order and items of the unsaved bill's kitchen ticket.
    static std::pair<Order, QList<OrderItem>> kitchenTicket(const QList<BillLine> &lines, const QuickBillTotals &totals,
                                                            double discount, int64_t nowMs, Timestamp now);
    // The dialog's frame by the window's size.
    static QSize frameFor(const QSize &window);
    // Whether order lines can be swiped at this window width.
    static bool swipesAt(int windowWidth) { return windowWidth <= 900; }

    // The actions of a line as its buttons run them.
    void addOne(quint64 uid);
    void removeOne(quint64 uid);
    QCoro::Task<void> cancelLine(quint64 uid);
    void showKitchenTicket();

signals:
    void closeRequested();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void rebuild();
    QuickBillTotals totals() const;
    void snack(const QString &text, const QColor &color);

    QPointer<Bill> m_bill;
    LineAction m_onAdd;
    LineAction m_onRemove;
    std::optional<int64_t> m_orderId;
    CancelItem m_cancelItem;

    QVBoxLayout *m_list = nullptr;
    QWidget *m_listHost = nullptr;
    QWidget *m_empty = nullptr;
    BillSummary *m_summary = nullptr;
    // One card per shown line, kept while the line keeps its buttons.
    struct Row {
        quint64 uid = 0;
        bool removable = false;
        bool orderLine = false;
        bool swipeable = false;
        QWidget *item = nullptr;  // the card, or the swipe wrapper around it
        BillItemCard *card = nullptr;
    };
    Row makeRow(const BillLine &line, bool removable, bool orderLine, bool swipeable);

    std::vector<Row> m_rows;
    std::vector<BillItemCard *> m_cards;  // the cards of m_rows, in order
    bool m_shown = false;
};

}  // namespace quorvel
