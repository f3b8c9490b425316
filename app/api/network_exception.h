#pragma once

#include "app/utils/app_exception.h"

namespace quorvel {

// The connection to the back end failed before any answer arrived (refused,
// host not found, TLS failure, reset). Text form: "NetworkException: " and
// the transport's error text.
class NetworkException : public AppException {
public:
    explicit NetworkException(const QString &message) : AppException(message) {}
    QString toString() const override { return QStringLiteral("NetworkException: ") + message(); }
};

}  // namespace quorvel
