#pragma once

#include <QString>
#include <stdexcept>

namespace quorvel {

// A failure of building or sending a printed document; its text is what the
// user reads after the print service's own prefix.
class PrintError : public std::runtime_error {
public:
    explicit PrintError(const QString &message) : std::runtime_error(message.toStdString()) {}
    QString message() const { return QString::fromStdString(what()); }
};

}  // namespace quorvel
