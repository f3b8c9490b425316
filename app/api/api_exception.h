#pragma once

#include "app/services/error_handler_service.h"
#include "app/utils/app_exception.h"

namespace quorvel {

// An error answer of the back end as the caller receives it: the message is
// the error's user-facing text (text form "Exception: " + that text), and the
// ApiError stays available for callers that need the status or the body.
class ApiException : public AppException {
public:
    ApiException(const QString &message, ApiError error) : AppException(message), m_error(std::move(error)) {}
    const ApiError &error() const { return m_error; }

private:
    ApiError m_error;
};

}  // namespace quorvel
