#pragma once

#include "app/utils/json.h"

#include <QString>

#include <optional>

namespace quorvel {

// The signed-in organization's configuration, as the back end nests it in the
// organization object.
struct Config {
    QString ownerTableNarrative;
    std::optional<bool> taxIncluded;
    std::optional<QString> gstNumber;
    std::optional<QString> panNumber;
    std::optional<QString> billFooter;
    std::optional<bool> isCashbackEnabled;
    std::optional<QString> appPrimaryColor;
    std::optional<double> walletCashbackMaxLimit;
    std::optional<double> walletCashbackPercentage;
    std::optional<double> walletCashbackMinOrderValue;

    // Strict: "owner_table_narrative" is required, every present value must
    // have its JSON type (the cashback amounts accept any number). Throws
    // ModelError.
    static Config fromJson(const Json &json);
    // The ten keys in a fixed order, absent values as null.
    Json toJson() const;

    bool operator==(const Config &) const = default;
};

}  // namespace quorvel
