#pragma once

#include <QMetaObject>
#include <QPointer>

#include <chrono>
#include <coroutine>
#include <memory>

class QNetworkReply;
class QObject;
class QTimer;

namespace quorvel {

// Awaits a network reply's `finished` for at most `timeout` (negative: no
// limit):
//
//   const bool finished = co_await waitForReply(reply, std::chrono::seconds(30));
//
// gives true when the reply finished in time, false when the time ran out
// first or the reply was destroyed. The reply is neither aborted nor deleted:
// that stays the caller's choice.
//
// Every connection made for the wait goes to a private guard object owned by
// the awaiter, with direct connections only, so nothing is ever queued toward
// the awaiting coroutine. The first of "finished", "destroyed" and "time is up"
// cuts every connection before the coroutine resumes, so a late answer or a
// timer already due cannot resume it twice; and when the awaiting frame goes
// away (resumed or destroyed while suspended) the guard and its timer go with
// it.
class ReplyWait {
public:
    ReplyWait(QNetworkReply *reply, std::chrono::milliseconds timeout);
    ~ReplyWait();
    ReplyWait(const ReplyWait &) = delete;
    ReplyWait &operator=(const ReplyWait &) = delete;
    ReplyWait(ReplyWait &&) = delete;
    ReplyWait &operator=(ReplyWait &&) = delete;

    bool await_ready() const noexcept;
    void await_suspend(std::coroutine_handle<> awaiting);
    bool await_resume() const noexcept { return m_finished; }

private:
    void end(bool finished);
    void disconnectAll();

    QPointer<QNetworkReply> m_reply;
    std::chrono::milliseconds m_timeout;
    std::coroutine_handle<> m_awaiting;
    std::unique_ptr<QObject> m_guard;
    QTimer *m_timer = nullptr;  // a child of the guard
    QMetaObject::Connection m_onFinished;
    QMetaObject::Connection m_onDestroyed;
    QMetaObject::Connection m_onTimeout;
    bool m_finished = false;
};

// See ReplyWait. Await the result at once, within the same full expression.
[[nodiscard]] inline ReplyWait waitForReply(QNetworkReply *reply, std::chrono::milliseconds timeout)
{
    return ReplyWait(reply, timeout);
}

}  // namespace quorvel
