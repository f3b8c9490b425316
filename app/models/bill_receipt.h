#pragma once

#include <QList>
#include <QString>
#include <optional>

namespace quorvel {

// What a printed bill shows, as the print service builds it from an order and
// its lines that are not cancelled.
struct BillReceipt {
    struct Line {
        std::optional<QString> name;      // "Unknown Item" when absent
        std::optional<double> price;      // unit price; 0 when absent
        std::optional<qint64> quantity;   // 1 when absent
        std::optional<double> gst;        // the line's tax in rupees (whole line); 0 when absent
    };

    QList<Line> items;
    QString customerName = QStringLiteral("Walk-in");
    QString orderNumber;
    std::optional<QString> orderType;    // "pickup" prints as DINE IN
    double deliveryCharge = 0;
    double discount = 0;
    qint64 usedCredits = 0;              // cashback used, whole rupees
    qint64 earnedCredits = 0;            // cashback earned, whole rupees
    std::optional<QString> gstNumber;    // none: the organization's stored number
};

}  // namespace quorvel
