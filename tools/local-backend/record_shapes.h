#pragma once

#include "backend_json.h"

#include <QString>

namespace quorvel::backend {

// What is wrong with a stored record of a kind, as the handlers read it
// (types of the fields they rely on); empty when it can be served. A record
// changed outside the back end may not fit: it is then left out, instead of
// failing every request that lists its kind.
QString recordShapeProblem(const QString &kind, const Json &record);

}  // namespace quorvel::backend
