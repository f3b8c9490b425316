#pragma once

#include <QString>
#include <optional>

namespace quorvel {

// Compares dotted versions by their first three parts as numbers (a part that
// is not a number counts as 0). Returns -1, 0 or 1, or nothing when either
// version has fewer than three parts.
std::optional<int> compareVersions(const QString &a, const QString &b);

}  // namespace quorvel
