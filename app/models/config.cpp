/*
 * Converts the organization's configuration between JSON and the Config struct, reading through
 * json_read and writing through record_writer. The two methods use the same ten keys, so a key
 * added or renamed in one must change in the other.
 */
#include "app/models/config.h"

#include "app/models/json_read.h"
#include "app/models/record_writer.h"

namespace quorvel {

using namespace json_read;

Config Config::fromJson(const Json &json)
{
    requireObject(json, "Config");
    // Filled as a local value, so a read that throws never hands the caller a half-filled Config.
    Config c;
    c.ownerTableNarrative = requireString(json, "owner_table_narrative");
    c.taxIncluded = optionalBool(json, "tax_included");
    c.gstNumber = optionalString(json, "gst_number");
    c.panNumber = optionalString(json, "pan_number");
    c.billFooter = optionalString(json, "bill_footer");
    c.isCashbackEnabled = optionalBool(json, "is_cashback_enabled");
    c.appPrimaryColor = optionalString(json, "app_primary_color");
    c.walletCashbackMaxLimit = optionalNumber(json, "wallet_cashback_max_limit");
    c.walletCashbackPercentage = optionalNumber(json, "wallet_cashback_percentage");
    c.walletCashbackMinOrderValue = optionalNumber(json, "wallet_cashback_min_order_value");
    return c;
}

// The json_read names stay visible here, so optionalBool has two candidates; the single argument
// selects the one from record_writer.
Json Config::toJson() const
{
    using namespace record_writer;
    Json out = Json::object();
    // Written even when empty, because fromJson requires this key.
    out["owner_table_narrative"] = ownerTableNarrative.toStdString();
    out["tax_included"] = optionalBool(taxIncluded);
    out["gst_number"] = optionalText(gstNumber);
    out["pan_number"] = optionalText(panNumber);
    out["bill_footer"] = optionalText(billFooter);
    out["is_cashback_enabled"] = optionalBool(isCashbackEnabled);
    out["app_primary_color"] = optionalText(appPrimaryColor);
    out["wallet_cashback_max_limit"] = optionalReal(walletCashbackMaxLimit);
    out["wallet_cashback_percentage"] = optionalReal(walletCashbackPercentage);
    out["wallet_cashback_min_order_value"] = optionalReal(walletCashbackMinOrderValue);
    return out;
}

}  // namespace quorvel
