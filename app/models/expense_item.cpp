/*
 * Converts an expense item between JSON and its record, refusing incomplete input where the
 * expense reader would fill in defaults. The required readers build on one another: presence is
 * checked first, then the type, then for dates the ISO-8601 form, and a failure throws a
 * ModelError naming the key. Only the category and its name may be missing or null.
 */
#include "app/models/expense_item.h"

#include "app/models/json_read.h"
#include "app/models/model_error.h"

namespace quorvel {

namespace {

// The reference points into object and must not outlive it. find() matches nothing in a
// non-object, so without the check at the start of fromJson the error would blame a missing "id".
const Json &required(const Json &object, const char *key)
{
    const auto it = object.find(key);
    if (it == object.end() || it->is_null())
        throw ModelError(QString::fromStdString(std::string("expense item lacks \"") + key + "\""));
    return *it;
}

int64_t requiredInteger(const Json &object, const char *key)
{
    const Json &value = required(object, key);
    // Real numbers and texts are refused: 4 passes, while 4.0 and "4" throw.
    const auto exact = json_read::exactInteger(value);
    if (!exact)
        throw ModelError(QString::fromStdString(std::string("expense item \"") + key + "\" is not an integer"));
    return *exact;
}

QString requiredText(const Json &object, const char *key)
{
    const Json &value = required(object, key);
    if (!value.is_string())
        throw ModelError(QString::fromStdString(std::string("expense item \"") + key + "\" is not text"));
    return toQString(value.get<std::string>());
}

IsoDateTime requiredDate(const Json &object, const char *key)
{
    const QString text = requiredText(object, key);
    const auto parsed = IsoDateTime::parse(text);
    if (!parsed)
        throw ModelError(QString::fromStdString(std::string("expense item \"") + key + "\" is not an ISO-8601 date"));
    return *parsed;
}

}  // namespace

ExpenseItem ExpenseItem::fromJson(const Json &json)
{
    if (!json.is_object())
        throw ModelError("expense item is not a JSON object");
    ExpenseItem item;
    item.id = requiredInteger(json, "id");
    item.organization = requiredInteger(json, "organization");
    item.name = requiredText(json, "name");
    item.measurementUnit = requiredText(json, "measurement_unit");
    // A missing or null category leaves the optional empty, which stays distinct from category 0;
    // a value of the wrong type still throws.
    if (const auto it = json.find("category"); it != json.end() && !it->is_null()) {
        const auto exact = json_read::exactInteger(*it);
        if (!exact)
            throw ModelError("expense item \"category\" is not an integer");
        item.category = *exact;
    }
    if (const auto it = json.find("category_name"); it != json.end() && !it->is_null()) {
        if (!it->is_string())
            throw ModelError("expense item \"category_name\" is not text");
        item.categoryName = toQString(it->get<std::string>());
    }
    item.createdOn = requiredDate(json, "created_on");
    item.updatedOn = requiredDate(json, "updated_on");
    return item;
}

Json ExpenseItem::toJson() const
{
    Json j = Json::object();
    j["id"] = id;
    j["organization"] = organization;
    j["name"] = toStdString(name);
    j["measurement_unit"] = toStdString(measurementUnit);
    // The key is written even without a value; fromJson reads the null back as an empty optional.
    j["category"] = category ? Json(*category) : Json(nullptr);
    j["category_name"] = categoryName ? Json(toStdString(*categoryName)) : Json(nullptr);
    j["created_on"] = toStdString(createdOn.toIsoString());
    j["updated_on"] = toStdString(updatedOn.toIsoString());
    return j;
}

}  // namespace quorvel
