#pragma once

#include <QString>

#include <stdexcept>

namespace quorvel {

// A record could not be read from back-end JSON or a database document. The
// message names the offending key and value.
class ModelError : public std::runtime_error {
public:
    explicit ModelError(const QString &message) : std::runtime_error(message.toStdString()) {}
    QString message() const { return QString::fromUtf8(what()); }
};

}  // namespace quorvel
