/*
 * Reads single fields from a category record of any shape, giving 0, empty text or none where a
 * value cannot be used. Each reader checks for an object first, then for the key.
 */
#include "app/models/menu_category.h"

#include "app/models/json_read.h"

#include <cmath>
#include <limits>

namespace quorvel::menu_category {

int64_t orderOf(const Json &category)
{
    if (!category.is_object())
        return 0;
    const auto it = category.find("order");
    if (it == category.end() || !it->is_number())
        return 0;
    if (const auto exact = json_read::exactInteger(*it))
        return *exact;
    // An unsigned number that exactInteger refused is too large: 9223372036854775808 becomes
    // 9223372036854775807.
    if (it->is_number_unsigned())
        return std::numeric_limits<int64_t>::max();
    const double d = it->get<double>();
    // NaN must leave here, since d > 0 is false for it and the last line would give the minimum.
    if (std::isnan(d))
        return 0;
    if (const auto truncated = json_read::truncateToInteger(d))
        return *truncated;
    // Beyond the range only the sign matters: 1e300 gives the maximum, -1e300 the minimum.
    return d > 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
}

QString nameOf(const Json &category)
{
    if (!category.is_object())
        return QString();
    const auto it = category.find("category_name");
    if (it == category.end() || !it->is_string())
        return QString();
    return toQString(it->get<std::string>());
}

std::optional<int64_t> idOf(const Json &category)
{
    if (!category.is_object())
        return std::nullopt;
    const auto it = category.find("id");
    if (it == category.end())
        return std::nullopt;
    return json_read::exactInteger(*it);
}

}  // namespace quorvel::menu_category
