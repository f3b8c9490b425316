#pragma once

#include "app/utils/app_exception.h"

#include <chrono>

namespace quorvel {

// A back-end request that got no answer in time. Text form:
// "TimeoutException after 0:00:30.000000: Request timed out".
class TimeoutException : public AppException {
public:
    TimeoutException(std::chrono::microseconds duration, const QString &message)
        : AppException(message), m_duration(duration)
    {
    }
    std::chrono::microseconds duration() const { return m_duration; }
    QString toString() const override;

    // "H:MM:SS.ffffff", e.g. 30 s gives "0:00:30.000000".
    static QString formatDuration(std::chrono::microseconds duration);

private:
    std::chrono::microseconds m_duration;
};

}  // namespace quorvel
