#include "app/api/reply_wait.h"

#include <QNetworkReply>
#include <QObject>
#include <QTimer>

#include <utility>

namespace quorvel {

ReplyWait::ReplyWait(QNetworkReply *reply, std::chrono::milliseconds timeout)
    : m_reply(reply), m_timeout(timeout), m_finished(reply && reply->isFinished())
{
}

ReplyWait::~ReplyWait()
{
    // Destroyed while still suspended (the awaiting task was dropped): cut the
    // connections first, then the guard and its timer go.
    disconnectAll();
}

bool ReplyWait::await_ready() const noexcept
{
    return m_reply.isNull() || m_reply->isFinished();
}

void ReplyWait::await_suspend(std::coroutine_handle<> awaiting)
{
    m_awaiting = awaiting;
    m_guard = std::make_unique<QObject>();
    m_onFinished = QObject::connect(m_reply.data(), &QNetworkReply::finished, m_guard.get(), [this] { end(true); },
                                    Qt::DirectConnection);
    m_onDestroyed = QObject::connect(m_reply.data(), &QObject::destroyed, m_guard.get(), [this] { end(false); },
                                     Qt::DirectConnection);
    if (m_timeout.count() >= 0) {
        m_timer = new QTimer(m_guard.get());
        m_timer->setSingleShot(true);
        m_onTimeout = QObject::connect(m_timer, &QTimer::timeout, m_guard.get(), [this] { end(false); },
                                       Qt::DirectConnection);
        m_timer->start(m_timeout);
    }
}

void ReplyWait::disconnectAll()
{
    QObject::disconnect(m_onFinished);
    QObject::disconnect(m_onDestroyed);
    QObject::disconnect(m_onTimeout);
    if (m_timer)
        m_timer->stop();
}

void ReplyWait::end(bool finished)
{
    if (!m_awaiting)
        return;
    disconnectAll();
    m_finished = finished;
    // The awaiting coroutine runs on from here; it may finish and take this
    // awaiter (and the guard whose connection called us) with it, so nothing
    // below may touch `this`.
    std::exchange(m_awaiting, {}).resume();
}

}  // namespace quorvel
