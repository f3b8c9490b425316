#pragma once

#include "app/api/order_service.h"
#include "app/models/bill.h"
#include "app/models/order.h"
#include "app/models/order_item.h"
#include "app/models/quick_bill_totals.h"
#include "app/models/table.h"
#include "app/utils/json.h"
#include "app/utils/timestamp.h"

#include <QList>
#include <QString>

#include <optional>

namespace quorvel {

// The decisions of the quick bill panel, kept apart from its widgets: the
// customer entries, the request a save sends, the button label and the
// orders handed to the bill preview and the payment QR.
class QuickBillRules {
public:
    QuickBillRules() = delete;

    // The entry error for the trimmed phone and name, if any.
    static std::optional<QString> customerEntryError(const QString &phone, const QString &name);

    // Why the bill cannot be saved as it stands, if it cannot: more lines than
    // one order holds (a continued order's lines included), or a total (its
    // lines with their tax, plus delivery) above the largest amount. The back
    // end refuses the same bills.
    static std::optional<QString> billBoundsError(qsizetype lineCount, const QuickBillTotals &totals);

    // What the panel knows when it saves.
    struct SaveInput {
        QList<BillLine> lines;  // the lines to send
        double discount = 0;    // as applied (never negative, capped)
        bool isDelivery = false;
        double deliveryCharge = 0;
        std::optional<Table> table;
        QString customerPhone;
        std::optional<QString> ownerTableNarrative;
        bool continuingOrder = false;
    };
    // The line that stands for the checked customer: "Bill for: (phone)name",
    // the parentheses only around a phone, "Walk-in" for neither.
    static QString customerLine(const QString &phone, const QString &name);

    // The quick bill request. For a continued order the caller has checked
    // that a table is selected and delivery is off.
    static OrderService::QuickBill request(const SaveInput &in);
    // "Table " + number when the table has no narrative.
    static QString tableNarrative(const Table &table);
    // No table or the owner table.
    static bool isWalkIn(const std::optional<Table> &table);

    struct ButtonState {
        bool saving = false;
        bool validating = false;
        bool editing = false;
        bool nonOwnerTable = false;
    };
    static QString mainButtonLabel(const ButtonState &s);

    // The customer name the preview order carries (see the panel's save).
    static std::optional<QString> previewCustomerName(const QString &answerPhone, const QString &userPhone,
                                                      const QString &customerName);

    // The order and items handed to the bill preview after a walk-in or
    // delivery sale.
    struct Preview {
        Order order;
        QList<OrderItem> items;
    };
    static Preview previewOrder(const Json &answer, const QuickBillTotals &totals, double discount,
                                const QList<BillLine> &lines, bool taxIncluded,
                                const std::optional<QString> &customerName, const Timestamp &now);
    // The unsaved order handed to the payment QR.
    static Preview paymentOrder(const QuickBillTotals &totals, double discount, const QList<BillLine> &lines,
                                const Timestamp &now);

    // A JSON value as text (a number in decimal), empty for null or absent.
    static QString textOf(const Json &answer, const char *key);
};

}  // namespace quorvel
