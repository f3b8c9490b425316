#pragma once

#include <QString>

#include <exception>
#include <functional>

namespace quorvel {

// Where an exception that reached the event loop goes instead of ending the
// program. The host's application object catches it and calls report(); the
// application installs the handler that logs it and tells the user. Without
// a handler the description is written to the Qt log.
class UnhandledExceptions {
public:
    using Handler = std::function<void(const QString &description)>;

    // Replaces the handler; an empty one restores the default.
    static void setHandler(Handler handler);
    // Hands the exception to the handler. Never throws.
    static void report(std::exception_ptr error) noexcept;
    // "what()" of a standard exception, or a fixed text for anything else.
    static QString describe(std::exception_ptr error);
};

}  // namespace quorvel
