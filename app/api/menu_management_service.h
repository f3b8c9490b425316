#pragma once

#include "app/utils/json.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <optional>

namespace quorvel {

// Writes catalogue changes: products, their variants and images go to the
// back end as one change set posted to "menu/bulk-update/"; categories and
// product photos have their own requests. Stateless, through
// globalApiClient(); callers update MenuProvider themselves afterwards.
class MenuManagementService {
public:
    // Stands for a photo that is still to be uploaded; never sent as a URL.
    static inline const QString kImageUrlPlaceholder = QStringLiteral("TEMP_URL_PLACEHOLDER");

    // Creates a product with its variants and images. A picked photo
    // (imageFile) is uploaded first and its URL takes the place of the
    // placeholder image (or is added with order 1). Failures read
    // "Failed to create new product: " followed by the cause.
    QCoro::Task<Json> createNewProductWithBulkUpdate(std::optional<QString> imageFile, Json images, Json productData,
                                                     Json variants);
    // Sends the given changes of an existing product (an empty change set is
    // still posted). Failures read "Failed to bulk update product: " ...
    QCoro::Task<Json> bulkUpdateProduct(std::optional<Json> imageChanges, std::optional<Json> productChanges,
                                        int64_t productId, std::optional<Json> variantChanges);
    QCoro::Task<void> deleteProduct(int64_t productId);
    QCoro::Task<Json> createCategory(QString name, bool active, int64_t order);
    // Uploads a product photo; returns its URL. Fails with
    // "Image upload failed: " and the back end's message.
    QCoro::Task<QString> uploadImage(QString imageFile, std::optional<QString> productName);

    // The change-set image entries of a new product (exposed for tests).
    static Json newProductImageEntries(const Json &images, const QString &tempId, bool defaultOrderOne);
    // True when `value` is present and its text form is not empty.
    static bool hasText(const Json *value);
};

}  // namespace quorvel
