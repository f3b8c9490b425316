#pragma once

#include "app/utils/app_exception.h"

#include <QString>

namespace quorvel {

// A record could not be read from back-end JSON or a database document, or an
// answer had the wrong shape. The message names the offending key and value.
class ModelError : public AppException {
public:
    explicit ModelError(const QString &message) : AppException(message) {}
    QString toString() const override { return QStringLiteral("TypeError: ") + message(); }
};

}  // namespace quorvel
