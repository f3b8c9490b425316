#include "app/utils/signal_wait.h"

#include <QTimer>

#include <utility>

namespace quorvel {

SignalWait::~SignalWait()
{
    // Destroyed while still suspended (the awaiting task was dropped): cut the
    // connections first, then the guard and its timer go.
    disconnectAll();
}

void SignalWait::await_suspend(std::coroutine_handle<> awaiting)
{
    m_awaiting = awaiting;
    m_guard = std::make_unique<QObject>();
    m_onSignal = m_connect(m_guard.get(), [this] { end(true); });
    m_onDestroyed = QObject::connect(m_sender.data(), &QObject::destroyed, m_guard.get(), [this] { end(false); },
                                     Qt::DirectConnection);
    if (m_hasStop)
        m_onStop = QObject::connect(m_stop.data(), &QObject::destroyed, m_guard.get(), [this] { end(false); },
                                    Qt::DirectConnection);
    if (m_timeout.count() >= 0) {
        m_timer = new QTimer(m_guard.get());
        m_timer->setSingleShot(true);
        m_onTimeout = QObject::connect(m_timer, &QTimer::timeout, m_guard.get(), [this] { end(false); },
                                       Qt::DirectConnection);
        m_timer->start(m_timeout);
    }
}

void SignalWait::disconnectAll()
{
    QObject::disconnect(m_onSignal);
    QObject::disconnect(m_onDestroyed);
    QObject::disconnect(m_onStop);
    QObject::disconnect(m_onTimeout);
    if (m_timer)
        m_timer->stop();
}

void SignalWait::end(bool signalled)
{
    if (!m_awaiting)
        return;
    disconnectAll();
    m_signalled = signalled;
    // The awaiting coroutine runs on from here; it may finish and take this
    // awaiter (and the guard whose connection called us) with it, so nothing
    // below may touch `this`.
    std::exchange(m_awaiting, {}).resume();
}

}  // namespace quorvel
