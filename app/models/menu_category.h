#pragma once

#include "app/utils/json.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace quorvel::menu_category {

// The fields of a category record as the menu reads them, whatever the back
// end sent: never a failure, never an undefined conversion.

// "order": a whole number, a real truncated toward zero; numbers beyond the
// 64-bit range are held at its ends (so they still sort last or first);
// anything else is 0.
int64_t orderOf(const Json &category);
// "category_name" when it is text, else empty.
QString nameOf(const Json &category);
// "id" when it is an integer within the 64-bit range, else none.
std::optional<int64_t> idOf(const Json &category);

}  // namespace quorvel::menu_category
