#pragma once

#include "app/utils/print_error.h"
#include "app/utils/signal_wait.h"

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTask>
#include <QDeadlineTimer>
#include <QFuture>
#include <QFutureWatcher>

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
    // This deadline when it has a limit, else a new attempt's.
    PrintDeadline orForAttempt() const { return isLimited() ? *this : forAttempt(); }
    bool hasExpired() const { return m_timer.hasExpired(); }
    std::chrono::milliseconds remaining() const;

    // Throws the expiry failure when the limit has passed.
    void check() const;
    // The failure the user reads when the limit passes; `jobSent`: the job
    // had been handed over by then and may still print.
    PrintError expired(bool jobSent = false) const;

    // The future's result, or the expiry failure when the limit passes first
    // (the call itself goes on; its result is dropped).
    template<typename T>
    QCoro::Task<T> await(QFuture<T> future, bool jobSent = false) const
    {
        if (!future.isFinished() && isLimited()) {
            QFutureWatcher<T> watcher;
            watcher.setFuture(future);
            if (!future.isFinished()) {
                const bool answered =
                    co_await SignalWait(&watcher, &QFutureWatcherBase::finished, remaining(), future.isFinished());
                if (!answered && !future.isFinished())
                    throw expired(jobSent);
            }
        }
        co_return co_await future;
    }

    // Waits `wait`, or less when the limit comes first (then throws).
    QCoro::Task<void> sleep(std::chrono::milliseconds wait, bool jobSent = false) const;

private:
    QDeadlineTimer m_timer{QDeadlineTimer::Forever};
    std::chrono::milliseconds m_limit{0};
};

}  // namespace quorvel
