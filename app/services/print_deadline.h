#pragma once

#include "app/utils/print_error.h"
#include "app/utils/signal_wait.h"

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTask>
#include <QDeadlineTimer>
#include <QFuture>
#include <QFutureWatcher>
#include <QPointer>

#include <chrono>

namespace quorvel {

// The one time limit of a print attempt: every call to the print system the
// attempt makes (looking up the printer, probing it, sending the job and
// following it) shares it, so that a print server that stops answering costs
// the cashier one limit in all, not one per call. A default-made deadline
// never expires (the calls' own limits still hold).
class PrintDeadline {
public:
    PrintDeadline() = default;

    // The limit of one attempt, starting now.
    static PrintDeadline forAttempt();
    static PrintDeadline after(std::chrono::milliseconds limit);
    // The limit forAttempt gives (20 s; tests shorten it).
    static std::chrono::milliseconds attemptLimit();
    static void setAttemptLimit(std::chrono::milliseconds limit);

    bool isLimited() const { return !m_timer.isForever(); }
    // This deadline when it has a limit, else a new attempt's (its owner kept).
    PrintDeadline orForAttempt() const;
    // This deadline, whose waits also end when `owner` is destroyed: the
    // attempt then stops at its next wait with the stopped() failure. The
    // owner is a plain object that the one who started the attempt deletes
    // first when it goes (a widget's own `destroyed` comes after its members
    // are gone), so that nothing of the attempt is left waiting for a print
    // server's answer nobody will read.
    PrintDeadline endingWith(QObject *owner) const;
    // The owner given to endingWith is gone.
    bool isStopped() const { return m_hasOwner && m_owner.isNull(); }
    bool hasExpired() const { return m_timer.hasExpired(); }
    std::chrono::milliseconds remaining() const;

    // Throws the expiry failure when the limit has passed, the stopped
    // failure when the owner is gone.
    void check() const;
    // The failure the user reads when the limit passes; `jobSent`: the job
    // had been handed over by then and may still print.
    PrintError expired(bool jobSent = false) const;
    // The failure of an attempt whose owner went away (a log line: nobody is
    // left to tell).
    static PrintError stopped();

    // The future's result, or the expiry failure when the limit passes first,
    // or the stopped failure when the owner goes first (the call itself goes
    // on; its result is dropped).
    template<typename T>
    QCoro::Task<T> await(QFuture<T> future, bool jobSent = false) const
    {
        if (isStopped())
            throw stopped();
        if (!future.isFinished() && (isLimited() || m_hasOwner)) {
            QFutureWatcher<T> watcher;
            watcher.setFuture(future);
            if (!future.isFinished()) {
                const std::chrono::milliseconds limit = isLimited() ? remaining() : std::chrono::milliseconds(-1);
                const bool answered = co_await SignalWait(&watcher, &QFutureWatcherBase::finished, limit,
                                                          future.isFinished(), m_owner.data());
                if (isStopped())
                    throw stopped();
                if (!answered && !future.isFinished())
                    throw expired(jobSent);
            }
        }
        co_return co_await future;
    }

    // Waits `wait`, or less when the limit comes first or the owner goes
    // (then throws).
    QCoro::Task<void> sleep(std::chrono::milliseconds wait, bool jobSent = false) const;

private:
    QDeadlineTimer m_timer{QDeadlineTimer::Forever};
    std::chrono::milliseconds m_limit{0};
    QPointer<QObject> m_owner;
    bool m_hasOwner = false;
};

}  // namespace quorvel
