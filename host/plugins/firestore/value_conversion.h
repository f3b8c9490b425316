#pragma once

#include "engine/document_database.h"

#include "google/firestore/v1/document.pb.h"
#include "google/firestore/v1/query.pb.h"

#include <string>

namespace quorvel::firestore {

// A stored value in the application's JSON form (see DocumentData).
// `documentsRoot` ("projects/p/databases/d/documents") is cut from references.
DocumentData valueToJson(const google::firestore::v1::Value &value, const std::string &documentsRoot);
DocumentData fieldsToJson(const google::firestore::v1::Document &document, const std::string &documentsRoot);

google::firestore::v1::Value filterValueToProto(const FilterValue &value);

// The structured query of a collection query (collection, filters, order).
google::firestore::v1::StructuredQuery toStructuredQuery(const CollectionQuery &query);

// The value at a dotted field path ("a.b"), or nullptr when it is missing.
const google::firestore::v1::Value *fieldValue(const google::firestore::v1::Document &document, const std::string &fieldPath);

}  // namespace quorvel::firestore
