/*
 * Filters the target's mouse events: a left press starts the single-shot timer, its timeout sets
 * m_fired and emits longPressed, and the next release emits longPressReleased and is swallowed.
 * Other events pass through to the target.
 */
#include "app/widgets/long_press_detector.h"

#include <QMouseEvent>
#include <QWidget>

namespace quorvel {

LongPressDetector::LongPressDetector(QWidget *target, int durationMs) : QObject(target), m_target(target)
{
    m_timer.setSingleShot(true);
    m_timer.setInterval(durationMs);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        m_fired = true;
        emit longPressed(m_pressPos);
    });
    if (target)
        target->installEventFilter(this);
}

bool LongPressDetector::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_target)
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto *me = static_cast<QMouseEvent *>(event);
        if (me->button() == Qt::LeftButton) {
            m_pressPos = me->position().toPoint();
            m_fired = false;
            m_timer.start();
        }
        break;
    }
    case QEvent::MouseMove: {
        auto *me = static_cast<QMouseEvent *>(event);
        // The distance is the sum of both axes: 5 right and 5 down still holds, 6 and 5 cancels.
        // Once the timer has fired, moves no longer matter.
        if (m_timer.isActive() && (me->position().toPoint() - m_pressPos).manhattanLength() > 10)
            m_timer.stop();
        break;
    }
    case QEvent::MouseButtonRelease: {
        m_timer.stop();
        if (m_fired) {
            m_fired = false;
            emit longPressReleased(static_cast<QMouseEvent *>(event)->position().toPoint());
            return true;  // a long press is not also a click
        }
        break;
    }
    // The release may not reach a hidden target, so the state is reset here.
    case QEvent::Hide:
        m_timer.stop();
        m_fired = false;
        break;
    default:
        break;
    }
    return false;
}

}  // namespace quorvel
