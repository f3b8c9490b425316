#pragma once

#include <QString>

#include <stdexcept>

namespace quorvel {

// A failure raised by the application's own code: a plain exception carrying
// a message. Its text form is "Exception: " followed by the message; screens
// strip that prefix before showing or matching the text.
class AppException : public std::runtime_error {
public:
    explicit AppException(const QString &message) : std::runtime_error(message.toStdString()) {}
    QString message() const { return QString::fromUtf8(what()); }
    virtual QString toString() const { return QStringLiteral("Exception: ") + message(); }
};

// The text form of any exception: AppException's own, else what().
inline QString exceptionText(const std::exception &e)
{
    if (const auto *app = dynamic_cast<const AppException *>(&e))
        return app->toString();
    return QString::fromUtf8(e.what());
}

}  // namespace quorvel
