#pragma once

#include "app/models/iso_date_time.h"
#include "app/utils/json.h"

#include <QString>
#include <cstdint>
#include <optional>

namespace quorvel {

// One recorded expense: an expense item bought in some quantity for an amount
// on a date, with its vendor, payment mode and receipt picture.
class Expense {
public:
    int64_t id = 0;
    int64_t user = 0;
    int64_t organization = 0;
    int64_t item = 0;
    QString itemName;
    QString itemMeasurementUnit;
    double quantity = 0;
    double amount = 0;
    IsoDateTime expenseDate;
    std::optional<QString> description;
    std::optional<QString> vendor;
    QString paymentMode = QStringLiteral("cash");
    QString paymentModeDisplay = QStringLiteral("Cash");
    std::optional<QString> receiptImage;
    IsoDateTime createdOn;
    IsoDateTime updatedOn;

    // Lenient where the back end may be loose (numbers as text, missing
    // values), strict where a value would otherwise turn into a wrong figure:
    // throws ModelError for a text that is not a number, a date that
    // is not ISO-8601 text, or a text field holding another type.
    static Expense fromJson(const Json &json);
    Json toJson() const;

    // The reading rules, shared with the expense report.
    static int64_t readInteger(const Json &object, const char *key);
    static double readNumber(const Json &object, const char *key);

    bool operator==(const Expense &) const = default;
};

}  // namespace quorvel
