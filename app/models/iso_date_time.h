#pragma once

#include "app/utils/timestamp.h"

#include <QString>
#include <optional>

namespace quorvel {

// A date and time read from an ISO-8601 text, remembering whether the text
// named a zone. A text with "Z" or an offset is held in UTC; a text without a
// zone (a plain date included) is local time. Written back in the same form, so
// the date part of "2025-03-01T22:00:00Z" stays 2025-03-01 in any time zone.
class IsoDateTime {
public:
    IsoDateTime() = default;
    IsoDateTime(Timestamp instant, bool utc) : m_instant(instant), m_utc(utc) {}

    static std::optional<IsoDateTime> parse(const QString &text);
    static IsoDateTime localNow();

    Timestamp instant() const { return m_instant; }
    bool isUtc() const { return m_utc; }

    // "2025-03-01T10:30:00.000" (local) or "2025-03-01T10:30:00.123456Z" (UTC);
    // microseconds appear only when they are not zero.
    QString toIsoString() const;
    // "yyyy-MM-dd" of toIsoString().
    QString datePart() const;

    bool operator==(const IsoDateTime &) const = default;

private:
    Timestamp m_instant;
    bool m_utc = false;
};

}  // namespace quorvel
