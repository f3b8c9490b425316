#pragma once

#include "app/utils/json.h"

#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <optional>

namespace quorvel {

// The catalogue's products, their ordering and the menu-photo import.
// Stateless, through globalApiClient().
class MenuService {
public:
    // How long an import batch may go without any data moving before it is
    // given up. The back end needs about 40 s per photo, so this is several
    // times a full batch and only ends a connection that is truly dead.
    static constexpr int kUploadStallTimeoutMs = 10 * 60 * 1000;

    // The product list: an object's "results" (which must be a list), or a
    // list itself; anything else is an empty list.
    QCoro::Task<Json> getProducts();
    // Each list is sent only when given and not empty.
    QCoro::Task<Json> bulkReorder(std::optional<Json> categories, std::optional<Json> products);
    // One multipart request: a part "images" per photo, then the fields
    // create_categories, gst_percentage ("5.0") and tax_included.
    QCoro::Task<Json> uploadMenuImages(QStringList imagePaths, bool taxIncluded, double gstPercentage);

    // 5 -> "5.0", 12.5 -> "12.5": the shortest text that reads back as the
    // same number, with a fraction.
    static QString decimalText(double value);
};

}  // namespace quorvel
