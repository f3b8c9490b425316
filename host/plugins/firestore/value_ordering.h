#pragma once

#include "google/firestore/v1/document.pb.h"

#include <string_view>

namespace quorvel::firestore {

// Firestore's total order of values: null < booleans < numbers (integers and
// doubles compared by value, NaN first) < timestamps < strings (UTF-8 bytes)
// < bytes < references < geo points < arrays < maps. Returns <0, 0 or >0.
int compareValues(const google::firestore::v1::Value &a, const google::firestore::v1::Value &b);

// Document names compared segment by segment, as the database orders them.
int compareDocumentNames(std::string_view a, std::string_view b);

}  // namespace quorvel::firestore
