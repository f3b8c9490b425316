#pragma once

#include "app/utils/json.h"
#include "app/utils/timestamp.h"

#include <QString>

#include <cstdint>
#include <optional>

// Small writers shared by the models' toJson: absent optional values become
// JSON null, times ISO 8601 UTC text with microseconds.
namespace quorvel::record_writer {

inline Json optionalText(const std::optional<QString> &value)
{
    return value ? Json(value->toStdString()) : Json(nullptr);
}

inline Json optionalInteger(const std::optional<int64_t> &value)
{
    return value ? Json(*value) : Json(nullptr);
}

inline Json optionalBool(const std::optional<bool> &value)
{
    return value ? Json(*value) : Json(nullptr);
}

inline Json optionalReal(const std::optional<double> &value)
{
    return value ? Json(*value) : Json(nullptr);
}

inline Json time(Timestamp t)
{
    return t.toIso8601Utc().toStdString();
}

}  // namespace quorvel::record_writer
