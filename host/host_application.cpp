/*
 * Puts a catch-all around Qt's event delivery. The handler calls report(), which is noexcept, so
 * no second exception leaves notify().
 */
#include "host/host_application.h"

#include "engine/unhandled_exceptions.h"

namespace quorvel::host {

HostApplication::HostApplication(int &argc, char **argv) : QApplication(argc, argv) {}

bool HostApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        UnhandledExceptions::report(std::current_exception());
    }
    return false;
}

}  // namespace quorvel::host
