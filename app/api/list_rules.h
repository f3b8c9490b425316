#pragma once

#include "app/utils/json.h"

#include <QString>

namespace quorvel::list_rules {

// The list rule of staff and categories: an object's "results" (an empty list
// when it is null), a list itself, anything else an empty list. A "results"
// that is neither null nor a list is a type error (ModelError).
Json resultsOrList(const Json &answer, const QString &what);

// The expense list rule: a list itself; an object's "results", else its
// "data"; anything else an empty list. A "results" or "data" value that is not
// a list, or an element that is not an object, is a type error (ModelError).
Json expenseEntries(const Json &answer, const QString &what);

// Throws ModelError unless `answer` is a JSON object.
void requireObject(const Json &answer, const QString &what);

}  // namespace quorvel::list_rules
