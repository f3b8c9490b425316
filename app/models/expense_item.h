#pragma once

#include "app/models/iso_date_time.h"
#include "app/utils/json.h"

#include <QString>
#include <cstdint>
#include <optional>

namespace quorvel {

// A kind of purchase the restaurant records expenses against, with its unit
// of measure (for example onions by the kilogram).
class ExpenseItem {
public:
    int64_t id = 0;
    int64_t organization = 0;
    QString name;
    QString measurementUnit;
    std::optional<int64_t> category;
    std::optional<QString> categoryName;
    IsoDateTime createdOn;
    IsoDateTime updatedOn;

    // Strict: a required key that is missing or of another type throws
    // ModelError.
    static ExpenseItem fromJson(const Json &json);
    Json toJson() const;

    bool operator==(const ExpenseItem &) const = default;
};

}  // namespace quorvel
