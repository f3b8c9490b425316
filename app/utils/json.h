#pragma once

#include <nlohmann/json.hpp>

#include <QString>

namespace quorvel {

// Everything from or to the back end and the document database is an
// ordered_json: it keeps key order and tells 5 from 5.0.
using Json = nlohmann::ordered_json;

inline QString toQString(const std::string &s) { return QString::fromStdString(s); }
inline std::string toStdString(const QString &s) { return s.toStdString(); }

}  // namespace quorvel
