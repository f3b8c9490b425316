#pragma once

#include "app/utils/json.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <cstdint>

namespace quorvel {

// The catalogue's categories. Stateless, through globalApiClient().
class CategoryService {
public:
    QCoro::Task<Json> getCategories();  // a JSON list (list rule)
    QCoro::Task<Json> createCategory(QString name);
    QCoro::Task<Json> updateCategory(int64_t id, QString name);
    QCoro::Task<void> deleteCategory(int64_t id);
};

}  // namespace quorvel
