#pragma once

#include <QMetaObject>
#include <QObject>
#include <QPointer>

#include <chrono>
#include <coroutine>
#include <functional>
#include <memory>

class QTimer;

namespace quorvel {

// Awaits one emission of a signal for at most `timeout` (negative: no limit):
//
//   const bool signalled = co_await SignalWait(watcher, &QFutureWatcherBase::finished, limit, future.isFinished());
//
// gives true when the signal came in time (or `alreadyDone` said it had
// nothing to wait for), false when the time ran out first or the sender was
// destroyed. With a `stop` object the wait also ends (false) as soon as that
// object is destroyed, or at once when it is already gone: it lets an owner
// end its coroutines' waits when it goes, so that none is left suspended on
// an answer nobody will receive (the caller tells the two apart by its own
// pointer to the stop object).
//
// Every connection made for the wait goes to a private guard object owned by
// the awaiter, with direct connections only, so nothing is ever queued toward
// the awaiting coroutine. The first of "signalled", "destroyed" and "time is
// up" cuts every connection before the coroutine resumes, so a late signal or
// a timer already due cannot resume it twice; and when the awaiting frame goes
// away (resumed or destroyed while suspended) the guard and its timer go with
// it. (QCoro's waits with a time limit resume through a posted call, which a
// timer due in the same pass of the event loop turns into a jump through a
// freed frame.)
//
// Await it at once, within the same full expression.
class SignalWait {
public:
    template<typename Sender, typename Signal>
    SignalWait(Sender *sender, Signal signal, std::chrono::milliseconds timeout, bool alreadyDone,
               QObject *stop = nullptr)
        : m_sender(sender), m_stop(stop), m_hasStop(stop != nullptr), m_timeout(timeout), m_signalled(alreadyDone),
          m_connect([sender, signal](QObject *guard, std::function<void()> slot) {
              return QObject::connect(sender, signal, guard, std::move(slot), Qt::DirectConnection);
          })
    {
    }
    ~SignalWait();
    SignalWait(const SignalWait &) = delete;
    SignalWait &operator=(const SignalWait &) = delete;
    SignalWait(SignalWait &&) = delete;
    SignalWait &operator=(SignalWait &&) = delete;

    bool await_ready() const noexcept { return m_sender.isNull() || m_signalled || (m_hasStop && m_stop.isNull()); }
    void await_suspend(std::coroutine_handle<> awaiting);
    bool await_resume() const noexcept { return m_signalled; }

private:
    void end(bool signalled);
    void disconnectAll();

    QPointer<QObject> m_sender;
    QPointer<QObject> m_stop;
    bool m_hasStop;
    std::chrono::milliseconds m_timeout;
    bool m_signalled;
    std::function<QMetaObject::Connection(QObject *, std::function<void()>)> m_connect;
    std::coroutine_handle<> m_awaiting;
    std::unique_ptr<QObject> m_guard;
    QTimer *m_timer = nullptr;  // a child of the guard
    QMetaObject::Connection m_onSignal;
    QMetaObject::Connection m_onDestroyed;
    QMetaObject::Connection m_onStop;
    QMetaObject::Connection m_onTimeout;
};

}  // namespace quorvel
