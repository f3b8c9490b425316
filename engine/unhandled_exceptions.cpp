/*
 * Turns a caught exception into text and passes it to one process-wide handler. setHandler() and
 * report() share that handler without a lock.
 */
#include "engine/unhandled_exceptions.h"

#include <QDebug>

namespace quorvel {

namespace {
UnhandledExceptions::Handler &handler()
{
    // Built on first use, so a handler can be installed even during static initialisation.
    static UnhandledExceptions::Handler h;
    return h;
}
}  // namespace

void UnhandledExceptions::setHandler(Handler h)
{
    handler() = std::move(h);
}

QString UnhandledExceptions::describe(std::exception_ptr error)
{
    try {
        // std::rethrow_exception needs a non-null pointer; a null one falls through to the fixed
        // text.
        if (error)
            std::rethrow_exception(error);
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
    }
    return QStringLiteral("an unknown error");
}

void UnhandledExceptions::report(std::exception_ptr error) noexcept
{
    try {
        const QString description = describe(error);
        if (handler())
            handler()(description);
        else
            qCritical().noquote() << "Unhandled exception in an event:" << description;
    } catch (...) {
        // Reporting must never end the program either.
    }
}

}  // namespace quorvel
