/*
 * Turns the back end's JSON for one expense into an Expense and back. The readers fetch their
 * value through valueOf, which treats a missing key and a null alike, and then apply their own
 * rule: a default, a conversion or a ModelError. Reading stops at the first error, so no
 * half-filled record gets out. The two numeric readers also serve the expense report. Absent
 * optional texts are written as null, which reads back as absent.
 */
#include "app/models/expense.h"

#include "app/models/json_read.h"
#include "app/models/model_error.h"

#include <cmath>
#include <limits>

namespace quorvel {

namespace {

// The pointer refers into object and is valid only while that object lives unchanged. A non-object
// throws here, so the readers built on this reject one too.
const Json *valueOf(const Json &object, const char *key)
{
    if (!object.is_object())
        throw ModelError("expense is not a JSON object");
    const auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return nullptr;
    return &*it;
}

QString readText(const Json &object, const char *key, const QString &fallback)
{
    const Json *value = valueOf(object, key);
    if (!value)
        return fallback;
    if (!value->is_string())
        throw ModelError(QString::fromStdString(std::string("\"") + key + "\" is not text"));
    return toQString(value->get<std::string>());
}

std::optional<QString> readOptionalText(const Json &object, const char *key)
{
    const Json *value = valueOf(object, key);
    if (!value)
        return std::nullopt;
    if (!value->is_string())
        throw ModelError(QString::fromStdString(std::string("\"") + key + "\" is not text"));
    return toQString(value->get<std::string>());
}

// A missing or null date becomes the current local time, so reading the same incomplete record
// twice can give two unequal expenses. A date that is present must parse.
IsoDateTime readDate(const Json &object, const char *key)
{
    const Json *value = valueOf(object, key);
    if (!value)
        return IsoDateTime::localNow();
    if (!value->is_string())
        throw ModelError(QString::fromStdString(std::string("\"") + key + "\" is not a date text"));
    const auto parsed = IsoDateTime::parse(toQString(value->get<std::string>()));
    if (!parsed)
        throw ModelError(QString::fromStdString(std::string("\"") + key + "\" is not an ISO-8601 date: " + value->get<std::string>()));
    return *parsed;
}

Json optionalText(const std::optional<QString> &text)
{
    return text ? Json(toStdString(*text)) : Json(nullptr);
}

}  // namespace

int64_t Expense::readInteger(const Json &object, const char *key)
{
    const Json *value = valueOf(object, key);
    if (!value)
        return 0;
    if (const auto exact = json_read::exactInteger(*value))
        return *exact;
    if (value->is_number_unsigned())
        return 0;  // beyond the signed range: no integer can stand for it
    if (value->is_number_float()) {
        const double d = value->get<double>();
        // A number is truncated; NaN, infinity and out-of-range values never
        // become integers.
        if (!std::isfinite(d) || d >= 9.2e18 || d <= -9.2e18)
            return 0;
        // The limits above lie just inside the 64-bit range (about 9.223e18), so this cast cannot
        // overflow; 2.9 gives 2 and -2.9 gives -2.
        return static_cast<int64_t>(std::trunc(d));
    }
    if (value->is_string()) {
        bool ok = false;
        // The whole trimmed text must be a base 10 integer: " 12 " gives 12, while "12.5", "0x10"
        // and an empty text throw, although the number 12.5 is truncated to 12.
        const int64_t parsed = toQString(value->get<std::string>()).trimmed().toLongLong(&ok, 10);
        if (!ok)
            throw ModelError(QString::fromStdString(std::string("\"") + key + "\" is not an integer: " + value->get<std::string>()));
        return parsed;
    }
    // A boolean, list or object counts as 0 and does not throw.
    return 0;
}

double Expense::readNumber(const Json &object, const char *key)
{
    const Json *value = valueOf(object, key);
    if (!value)
        return 0;
    if (value->is_number())
        return value->get<double>();
    if (value->is_string()) {
        bool ok = false;
        const double parsed = toQString(value->get<std::string>()).trimmed().toDouble(&ok);
        if (!ok || !std::isfinite(parsed))
            throw ModelError(QString::fromStdString(std::string("\"") + key + "\" is not a number: " + value->get<std::string>()));
        return parsed;
    }
    return 0;
}

Expense Expense::fromJson(const Json &json)
{
    Expense e;
    // This first read also rejects JSON that is not an object, since valueOf throws for it.
    e.id = readInteger(json, "id");
    e.user = readInteger(json, "user");
    e.organization = readInteger(json, "organization");
    e.item = readInteger(json, "item");
    e.itemName = readText(json, "item_name", QString());
    e.itemMeasurementUnit = readText(json, "item_measurement_unit", QString());
    e.quantity = readNumber(json, "quantity");
    e.amount = readNumber(json, "amount");
    e.expenseDate = readDate(json, "expense_date");
    e.description = readOptionalText(json, "description");
    e.vendor = readOptionalText(json, "vendor");
    e.paymentMode = readText(json, "payment_mode", QStringLiteral("cash"));
    e.paymentModeDisplay = readText(json, "payment_mode_display", QStringLiteral("Cash"));
    e.receiptImage = readOptionalText(json, "receipt_image");
    e.createdOn = readDate(json, "created_on");
    e.updatedOn = readDate(json, "updated_on");
    return e;
}

Json Expense::toJson() const
{
    Json j = Json::object();
    j["id"] = id;
    j["user"] = user;
    j["organization"] = organization;
    j["item"] = item;
    j["item_name"] = toStdString(itemName);
    j["item_measurement_unit"] = toStdString(itemMeasurementUnit);
    j["quantity"] = static_cast<double>(quantity);
    j["amount"] = static_cast<double>(amount);
    // Only the day is written: 2025-03-01T22:00:00Z goes out as "2025-03-01", so reading it back
    // yields a local date without the time of day. The two stamps below keep their full form.
    j["expense_date"] = toStdString(expenseDate.datePart());
    j["description"] = optionalText(description);
    j["vendor"] = optionalText(vendor);
    j["payment_mode"] = toStdString(paymentMode);
    j["payment_mode_display"] = toStdString(paymentModeDisplay);
    j["receipt_image"] = optionalText(receiptImage);
    j["created_on"] = toStdString(createdOn.toIsoString());
    j["updated_on"] = toStdString(updatedOn.toIsoString());
    return j;
}

}  // namespace quorvel
