/*
 * Turns the mouse events of a target widget into swipe signals through an event filter. A left
 * press records the start, moves decide whether it becomes a swipe, and the release ends it. Until
 * a swipe begins, events pass on to the target, so plain clicks still work; after that, moves and
 * the release are consumed.
 */
#include "app/widgets/swipe_detector.h"

#include <QMouseEvent>
#include <QWidget>
#include <cstdlib>

namespace quorvel {

SwipeDetector::SwipeDetector(QWidget *target, int thresholdPx) : QObject(target), m_target(target), m_threshold(thresholdPx)
{
    if (target)
        target->installEventFilter(this);
}

bool SwipeDetector::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_target)
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto *me = static_cast<QMouseEvent *>(event);
        if (me->button() == Qt::LeftButton) {
            m_pressPos = me->position().toPoint();
            m_pressed = true;
            m_swiping = false;
            m_passed = false;
        }
        break;
    }
    case QEvent::MouseMove: {
        if (!m_pressed)
            break;
        const QPoint d = static_cast<QMouseEvent *>(event)->position().toPoint() - m_pressPos;
        // A move of (12, 5) starts a swipe; (12, 15) does not, though a later move may.
        if (!m_swiping && std::abs(d.x()) >= 10 && std::abs(d.x()) > std::abs(d.y())) {
            m_swiping = true;
            emit swipeStarted();
        }
        if (m_swiping) {
            emit swipeUpdated(d.x());
            if (!m_passed && std::abs(d.x()) >= m_threshold) {
                // Stays set until the next press, so going back and forth across the threshold
                // signals once.
                m_passed = true;
                emit thresholdPassed(d.x());
            }
            return true;
        }
        break;
    }
    case QEvent::MouseButtonRelease: {
        if (!m_pressed)
            break;
        m_pressed = false;
        if (m_swiping) {
            m_swiping = false;
            const int dx = static_cast<QMouseEvent *>(event)->position().toPoint().x() - m_pressPos.x();
            // Judged by the final distance: with a threshold of 80, dragging to 90 and back to 30
            // reports false.
            emit swipeEnded(dx, std::abs(dx) >= m_threshold);
            return true;
        }
        break;
    }
    default:
        break;
    }
    return false;
}

}  // namespace quorvel
