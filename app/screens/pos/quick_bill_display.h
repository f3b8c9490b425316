#pragma once

#include "app/models/bill.h"

#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QComboBox;
class QFrame;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QTimer;
class QVBoxLayout;

namespace quorvel {

class OrderProvider;
class TableProvider;
class AuthProvider;
class ToggleSwitch;

enum class BillLayoutMode { sidebar, overlay };

// The panel in which the cashier finishes the bill: its lines, the customer,
// the table, dine-in or delivery with its charge, the discount and the cash
// received, the totals with change or amount due, and the buttons that open
// the details, show the payment QR, cancel a continued order and save.
//
// One panel serves both layouts: switching the mode moves nothing out of it,
// so crossing the 900-pixel width keeps every entry. Its entries (customer,
// delivery, table) start afresh for each new bill (resetForNewBill).
class QuickBillDisplay : public QWidget {
    Q_OBJECT
public:
    struct Context {
        Bill *bill = nullptr;
        OrderProvider *orders = nullptr;
        TableProvider *tables = nullptr;
        AuthProvider *auth = nullptr;
        std::optional<int64_t> tableId;  // a table to preselect
        std::function<void()> onShowBillDetails;
        std::function<void()> onClearBill;
        // The menu screen's line operations (with their feedback).
        std::function<void(const BillLine &)> onAddLine;
        std::function<void(const BillLine &)> onDecreaseLine;
        std::function<void(const std::optional<Table> &)> onTableSelected;
    };

    explicit QuickBillDisplay(Context context, QWidget *parent = nullptr);
    ~QuickBillDisplay() override;

    void setLayoutMode(BillLayoutMode mode);
    BillLayoutMode layoutMode() const { return m_mode; }
    bool isMinimized() const { return m_minimized; }
    void setMinimized(bool minimized);
    // Empties the discount and received fields (the bill was cleared).
    void clearAmountFields();
    // A new bill: customer, delivery and table entries start afresh; the
    // preselection and the status watch start again.
    void resetForNewBill();
    // The panel is shown for a bill: the preselection of the table and the
    // watch of the continued order's status start.
    void begin();
    // The height the overlay wants for the card (the bar is 60).
    int overlayCardHeight() const;

    // What the panel shows and does, for the screen and tests.
    QString mainButtonLabel() const;
    bool isBusy() const { return m_busy; }
    bool isDelivery() const { return m_isDelivery; }
    const std::optional<Table> &selectedTable() const { return m_selectedTable; }
    double deliveryCharge() const { return m_deliveryCharge; }
    QSet<int64_t> cancelledOrderItemIds() const;
    QuickBillTotals currentTotals() const;

    void setDelivery(bool on);
    void selectTable(const std::optional<Table> &table);
    // The main button: checks the customer, then saves (one at a time).
    QCoro::Task<void> handleGenerateBill();

signals:
    // The bill was saved: a new order (with its id) or new lines of the
    // continued order. The preview (walk-in) is open by then.
    void saved(qint64 orderId);
    void minimizedChanged(bool minimized);
    void heightHintChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void build();
    // One row of buttons while their labels fit in it; else the main button
    // takes a row of its own below the others, so no label is cut.
    void arrangeButtons();
    void refresh();
    void rebuildLines();
    void takeCancelledOrderItems();
    void rebuildTables();
    void showValidationError(const QString &text);
    void keepMessagesClear();
    QCoro::Task<bool> validateCustomer();
    QCoro::Task<void> saveOrder();
    void openPreview(const Json &answer, const QString &customerName);
    void cancelOrder();
    void showPaymentQr();
    void cancelOrderItem(const BillLine &line);
    void startPreselection();
    void startStatusWatch();
    void snack(const QString &text, const QColor &color, int ms = 3000);
    // Where the list stands before a change: the line kept in place (the one
    // under the pointer, else the first in sight) and its distance from the
    // top (left) of what is visible.
    struct LineAnchor {
        std::optional<int> scrollValue;
        std::optional<quint64> uid;
        int offset = 0;
    };
    LineAnchor lineAnchor(QScrollArea *scroll, Qt::Orientation along) const;
    void keepAnchor(QScrollArea *scroll, Qt::Orientation along, const LineAnchor &anchor);
    void retire(QWidget *lineWidget);
    QString lineShape(const BillLine &line, bool isOrderLine) const;
    void showLineTexts(QWidget *lineWidget, const BillLine &line);
    void runLineAction(quint64 uid, const std::function<void(const BillLine &)> &action);
    QWidget *lineCard(const BillLine &line, bool isOrderLine, QWidget *parent);
    QWidget *lineTile(const BillLine &line, bool isOrderLine, QWidget *parent);
    bool isNonOwnerTable() const;

    Context m_ctx;
    BillLayoutMode m_mode = BillLayoutMode::sidebar;
    bool m_minimized = true;

    // Entries.
    bool m_customerValidated = false;
    QString m_customerName;
    QString m_customerPhone;
    bool m_isExistingCustomer = false;
    bool m_validating = false;
    bool m_saving = false;
    // The key of the bill last sent and what was sent with it: a retry of
    // the same bill (after an answer that never came) carries the same key,
    // so the back end makes one order however often it arrives. A changed or
    // cleared bill gets a new key; a saved one forgets it.
    QString m_saveKey;
    Json m_saveKeyBody;
    bool m_busy = false;  // from the tap until the preview is open or the failure shown
    std::optional<QString> m_validationError;
    int m_validationSerial = 0;
    double m_deliveryCharge = 0;
    bool m_isDelivery = false;
    std::optional<Table> m_selectedTable;
    bool m_updatingTables = false;

    // Widgets.
    QWidget *m_bar = nullptr;
    QLabel *m_barCount = nullptr;
    QLabel *m_barTotal = nullptr;
    QLabel *m_barTax = nullptr;
    QWidget *m_body = nullptr;
    QPushButton *m_closeCard = nullptr;
    QWidget *m_header = nullptr;
    QLabel *m_headerCount = nullptr;
    QScrollArea *m_linesScroll = nullptr;
    QWidget *m_linesHost = nullptr;
    QScrollArea *m_stripScroll = nullptr;
    QWidget *m_stripHost = nullptr;
    ToggleSwitch *m_deliverySwitch = nullptr;
    QLabel *m_dineInLabel = nullptr;
    QLabel *m_deliveryLabel = nullptr;
    QWidget *m_switchRow = nullptr;
    QWidget *m_deliveryRow = nullptr;
    QLineEdit *m_deliveryField = nullptr;
    QWidget *m_tableRow = nullptr;
    QComboBox *m_tableCombo = nullptr;
    QLabel *m_tableState = nullptr;
    QWidget *m_customerFields = nullptr;
    QLineEdit *m_phone = nullptr;
    QLineEdit *m_name = nullptr;
    QWidget *m_customerLine = nullptr;
    QLabel *m_customerText = nullptr;
    QLabel *m_existingChip = nullptr;
    QLabel *m_validationLabel = nullptr;
    QLabel *m_totalTitle = nullptr;
    QLabel *m_totalValue = nullptr;
    QLabel *m_totalDiscount = nullptr;
    QLabel *m_taxLine = nullptr;
    QLabel *m_deliveryLine = nullptr;
    QLineEdit *m_discountField = nullptr;
    QLineEdit *m_receivedField = nullptr;
    QWidget *m_cashOut = nullptr;
    QLabel *m_cashDiscount = nullptr;
    QLabel *m_cashCapWarning = nullptr;
    QLabel *m_cashFinal = nullptr;
    QLabel *m_cashFinalDetail = nullptr;
    QLabel *m_changeCaption = nullptr;
    QLabel *m_changeValue = nullptr;
    QPushButton *m_detailsButton = nullptr;
    QPushButton *m_cancelOrderButton = nullptr;
    QPushButton *m_mainButton = nullptr;
    QHBoxLayout *m_buttonRow = nullptr;
    QHBoxLayout *m_mainButtonRow = nullptr;
    QPushButton *m_qrButton = nullptr;

    QTimer *m_statusTimer = nullptr;
    QTimer *m_preselectTimer = nullptr;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

}  // namespace quorvel
