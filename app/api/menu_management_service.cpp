/*
 * Turns product edits into change sets: an object whose "products", "variants" and "images" lists
 * are posted in one request, with entries that carry an "action". A new product has no id yet, so
 * its variants and images point to it through a temporary id. A picked photo is uploaded before
 * the change set is posted, because its URL goes into an image entry. The two bulk methods catch
 * failures and throw them again with their own prefix; the other requests let failures through as
 * they are.
 */
#include "app/api/menu_management_service.h"

#include "app/models/model_error.h"
#include "app/api/api_client.h"
#include "app/api/failure_text.h"
#include "app/utils/app_exception.h"
#include "app/utils/clock.h"

namespace quorvel {

namespace {

// The keys copied from each variant of a new product; whatever else a variant holds is not sent.
const char *const kVariantKeys[] = {"label", "price", "discount_price", "product_type", "is_available", "order"};

// A string gives its bare text, without the quotes dump() would add. Other values give their JSON
// text: 12 reads "12" and null reads "null".
QString textForm(const Json &value)
{
    return value.is_string() ? toQString(value.get<std::string>()) : toQString(value.dump());
}

// nullptr means that the key is missing or that `object` is not an object; a key holding null
// gives a pointer to that null, so callers test for both. The pointer leads into `object` and is
// valid only while that lives unchanged.
const Json *member(const Json &object, const char *key)
{
    if (!object.is_object())
        return nullptr;
    const auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

bool isPlaceholder(const Json *url)
{
    return url && url->is_string() && toQString(url->get<std::string>()) == MenuManagementService::kImageUrlPlaceholder;
}

Json createEntry(Json data)
{
    Json entry = Json::object();
    entry["action"] = "create";
    entry["data"] = std::move(data);
    return entry;
}

}  // namespace

// Null needs its own test because its text form, "null", is not empty. A number passes; a missing
// value, null and "" do not.
bool MenuManagementService::hasText(const Json *value)
{
    return value && !value->is_null() && !textForm(*value).isEmpty();
}

// Images without a usable URL, the placeholder included, are skipped. For [{"url": "a"}, {"url":
// "TEMP_URL_PLACEHOLDER"}] the result is one create entry for "a", with order 1 when
// defaultOrderOne is set and order null otherwise.
Json MenuManagementService::newProductImageEntries(const Json &images, const QString &tempId, bool defaultOrderOne)
{
    Json entries = Json::array();
    if (!images.is_array())
        return entries;
    for (const Json &image : images) {
        const Json *url = member(image, "url");
        if (!hasText(url) || isPlaceholder(url))
            continue;
        const Json *order = member(image, "order");
        Json data = Json::object();
        data["product_temp_id"] = toStdString(tempId);
        data["url"] = *url;
        data["order"] = (order && !order->is_null()) ? *order : (defaultOrderOne ? Json(1) : Json(nullptr));
        entries.push_back(createEntry(std::move(data)));
    }
    return entries;
}

QCoro::Task<Json> MenuManagementService::createNewProductWithBulkUpdate(std::optional<QString> imageFile, Json images,
                                                                        Json productData, Json variants)
{
    std::exception_ptr failure;
    try {
        // The clock is read once and the id reused in all entries below; a second reading could
        // differ and break the link between the product and its variants and images.
        const QString tempId = QStringLiteral("new_product_") + QString::number(Clock::current().now().millis());
        Json changeSet = Json::object();
        Json product = Json::object();
        product["action"] = "create";
        product["temp_id"] = toStdString(tempId);
        product["data"] = productData;
        changeSet["products"] = Json::array({product});

        if (variants.is_array() && !variants.empty()) {
            Json entries = Json::array();
            for (const Json &variant : variants) {
                Json data = Json::object();
                data["product_temp_id"] = toStdString(tempId);
                for (const char *key : kVariantKeys) {
                    const Json *value = member(variant, key);
                    // A key the variant lacks is sent as an explicit null, so the variant entries
                    // all have the same keys.
                    data[key] = value ? *value : Json(nullptr);
                }
                entries.push_back(createEntry(std::move(data)));
            }
            changeSet["variants"] = entries;
        }

        const bool imagesGiven = images.is_array() && !images.empty();
        // This list stands only when no photo was picked; otherwise it is replaced after the
        // upload. It can be empty when the images hold nothing but placeholders.
        if (imagesGiven)
            changeSet["images"] = newProductImageEntries(images, tempId, false);

        if (imageFile) {
            const Json *name = member(productData, "product_name");
            std::optional<QString> productName;
            if (name && name->is_string())
                productName = toQString(name->get<std::string>());
            // Awaited before anything is posted, so a failed upload leaves the product uncreated.
            const QString uploadedUrl = co_await uploadImage(*imageFile, productName);
            // The uploaded photo takes the place of the placeholder entry
            // (order 1); without one it goes last.
            Json entries = Json::array();
            // Only the first placeholder takes the uploaded URL; a later one is dropped by
            // newProductImageEntries. With upload U, the images A, placeholder, B become A, U, B,
            // while A, B become A, B, U.
            bool placed = false;
            if (images.is_array()) {
                for (const Json &image : images) {
                    const Json *url = member(image, "url");
                    if (isPlaceholder(url) && !placed) {
                        Json data = Json::object();
                        data["product_temp_id"] = toStdString(tempId);
                        data["url"] = toStdString(uploadedUrl);
                        data["order"] = 1;
                        entries.push_back(createEntry(std::move(data)));
                        placed = true;
                        continue;
                    }
                    // Converting one image at a time keeps the given sequence around the uploaded
                    // photo. A missing order becomes 1 here, whereas without a picked photo it is
                    // sent as null.
                    const Json one = newProductImageEntries(Json::array({image}), tempId, true);
                    for (const Json &entry : one)
                        entries.push_back(entry);
                }
            }
            if (!placed) {
                Json data = Json::object();
                data["product_temp_id"] = toStdString(tempId);
                data["url"] = toStdString(uploadedUrl);
                data["order"] = 1;
                entries.push_back(createEntry(std::move(data)));
            }
            changeSet["images"] = entries;
        }

        // The request is awaited inside the try, so its failure also gets the prefix below.
        co_return co_await globalApiClient().post(QStringLiteral("menu/bulk-update/"), changeSet);
    } catch (...) {
        failure = std::current_exception();
    }
    // Reached only from the catch, as the try block otherwise returns. messageOf leaves out a
    // leading "Exception: ", so a refused upload reads "Failed to create new product: Image upload
    // failed: " and the reason.
    throw AppException(QStringLiteral("Failed to create new product: ") + failure_text::messageOf(failure));
}

QCoro::Task<Json> MenuManagementService::bulkUpdateProduct(std::optional<Json> imageChanges,
                                                           std::optional<Json> productChanges, int64_t productId,
                                                           std::optional<Json> variantChanges)
{
    std::exception_ptr failure;
    try {
        Json changeSet = Json::object();
        // A part that is absent, empty or of the wrong JSON type leaves its key out of the change
        // set.
        if (productChanges && productChanges->is_object() && !productChanges->empty()) {
            Json entry = Json::object();
            entry["action"] = "update";
            entry["id"] = productId;
            entry["data"] = *productChanges;
            changeSet["products"] = Json::array({entry});
        }
        if (variantChanges && variantChanges->is_array() && !variantChanges->empty())
            changeSet["variants"] = *variantChanges;
        if (imageChanges && imageChanges->is_array() && !imageChanges->empty()) {
            Json entries = Json::array();
            for (const Json &change : *imageChanges) {
                const Json *action = member(change, "action");
                // A delete goes on as given and before the URL tests, since it needs no URL.
                if (action && action->is_string() && action->get<std::string>() == "delete") {
                    entries.push_back(change);
                    continue;
                }
                // An entry with "data" is already in change-set form; it goes on unchanged when
                // its data.url is usable and is skipped otherwise.
                if (const Json *data = member(change, "data")) {
                    const Json *url = member(*data, "url");
                    if (hasText(url) && !isPlaceholder(url))
                        entries.push_back(change);
                    continue;
                }
                const Json *url = member(change, "url");
                if (!hasText(url) || isPlaceholder(url))
                    continue;
                const Json *order = member(change, "order");
                // A bare image becomes a create entry tied to the product's real id. For product
                // 7, {"url": "a"} turns into the data {"product": 7, "url": "a", "order": 1}.
                Json data = Json::object();
                data["product"] = productId;
                data["url"] = *url;
                data["order"] = (order && !order->is_null()) ? *order : Json(1);
                entries.push_back(createEntry(std::move(data)));
            }
            // Set even when the loop kept nothing, so "images" can be an empty list here.
            changeSet["images"] = entries;
        }
        co_return co_await globalApiClient().post(QStringLiteral("menu/bulk-update/"), changeSet);
    } catch (...) {
        failure = std::current_exception();
    }
    throw AppException(QStringLiteral("Failed to bulk update product: ") + failure_text::messageOf(failure));
}

QCoro::Task<void> MenuManagementService::deleteProduct(int64_t productId)
{
    Json entry = Json::object();
    entry["action"] = "delete";
    entry["id"] = productId;
    Json changeSet = Json::object();
    changeSet["products"] = Json::array({entry});
    co_await globalApiClient().post(QStringLiteral("menu/bulk-update/"), changeSet);
}

QCoro::Task<Json> MenuManagementService::createCategory(QString name, bool active, int64_t order)
{
    Json body = Json::object();
    body["category_name"] = toStdString(name);
    body["order"] = order;
    body["is_active"] = active;
    co_return co_await globalApiClient().post(QStringLiteral("categories/"), body);
}

QCoro::Task<QString> MenuManagementService::uploadImage(QString imageFile, std::optional<QString> productName)
{
    const Json answer = co_await globalApiClient().uploadMenuImage(imageFile, productName);
    const Json *success = member(answer, "success");
    const Json *data = member(answer, "data");
    // Success needs both a boolean true and a "data" that is not null; anything else is treated as
    // a refusal below.
    if (success && success->is_boolean() && success->get<bool>() && data && !data->is_null()) {
        const Json *url = member(*data, "url");
        // A reported success without a text URL is an error in the data, hence ModelError and not
        // the refusal's AppException.
        if (!url || !url->is_string())
            throw ModelError(QStringLiteral("The uploaded image's \"data.url\" is not text"));
        co_return toQString(url->get<std::string>());
    }
    const Json *message = member(answer, "message");
    // A message that is not a string, such as an object of field errors, is shown as its JSON
    // text.
    const QString reason = (message && !message->is_null()) ? textForm(*message) : QStringLiteral("Unknown error");
    throw AppException(QStringLiteral("Image upload failed: ") + reason);
}

}  // namespace quorvel
