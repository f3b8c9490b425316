#pragma once

#include <QString>
#include <nlohmann/json.hpp>

namespace quorvel::backend {

// JSON that keeps keys in the order they were written (answers and error
// bodies are read by key order on the client).
using Json = nlohmann::ordered_json;

inline std::string str(const QString &s) { return s.toStdString(); }
inline QString qstr(const std::string &s) { return QString::fromStdString(s); }

// Text of a JSON value when it is a string, else the fallback.
inline QString textOf(const Json &obj, const char *key, const QString &fallback = {})
{
    if (!obj.is_object()) return fallback;
    auto it = obj.find(key);
    if (it == obj.end() || !it->is_string()) return fallback;
    return qstr(it->get<std::string>());
}

}  // namespace quorvel::backend
