#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

namespace quorvel {

// What a kitchen order ticket shows, built from an order and its lines that
// are not cancelled.
struct KitchenTicket {
    struct Line {
        std::optional<QString> name;     // "Unknown Item" when absent
        std::optional<qint64> quantity;  // 1 when absent
    };

    QString customerName = QStringLiteral("Walk-in");
    QDateTime createdOn;                 // the order's creation time, printed as held
    QString orderNumber;
    std::optional<QString> tableNumber;  // the "Table: " line, when the order has a table
    QList<Line> items;
    std::optional<QString> organizationName;
};

}  // namespace quorvel
