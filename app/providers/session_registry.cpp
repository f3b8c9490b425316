/*
 * Keeps the list of session holders and runs the sign-out over it: clearAll empties the holders
 * first, then the session's own end is awaited. m_signingOut lets one run proceed at a time, and
 * signOutFinished wakes the callers that joined it.
 */
#include "app/providers/session_registry.h"

#include "app/utils/log.h"

#include <qcoro/qcorosignal.h>

#include <exception>

namespace quorvel {

SessionRegistry::SessionRegistry(QObject *parent) : QObject(parent) {}

void SessionRegistry::add(QObject *object, SessionBound *holder)
{
    if (!object || !holder)
        return;
    m_entries.append({QPointer<QObject>(object), holder});
}

int SessionRegistry::size() const
{
    // Entries of destroyed objects stay in the list, so only the live ones are counted.
    int n = 0;
    for (const Entry &e : m_entries)
        n += e.object ? 1 : 0;
    return n;
}

void SessionRegistry::clearAll()
{
    const auto entries = m_entries;  // a holder may register another while clearing
    for (const Entry &e : entries) {
        if (!e.object)
            continue;
        // Caught per holder, so that one failure does not keep the following holders from being
        // cleared.
        try {
            e.holder->clearSessionData();
        } catch (const std::exception &ex) {
            log::error(QStringLiteral("Clearing a state holder at sign-out failed: %1").arg(QString::fromUtf8(ex.what())));
        }
    }
}

QCoro::Task<void> SessionRegistry::signOut(std::function<QCoro::Task<void>()> endSession)
{
    // A joining caller's own endSession is not run.
    if (m_signingOut) {
        co_await qCoro(this, &SessionRegistry::signOutFinished);
        co_return;
    }
    m_signingOut = true;
    QPointer<SessionRegistry> self(this);
    clearAll();
    try {
        if (endSession)
            co_await endSession();
    } catch (const std::exception &ex) {
        log::error(QStringLiteral("Sign-out failed: %1").arg(QString::fromUtf8(ex.what())));
    }
    if (!self)
        co_return;
    // Reset before the signal, so that a woken caller can start a new sign-out.
    m_signingOut = false;
    emit signOutFinished();
}

}  // namespace quorvel
