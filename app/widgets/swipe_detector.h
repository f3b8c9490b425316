#pragma once

#include <QObject>
#include <QPoint>
#include <QPointer>

class QWidget;

namespace quorvel {

// Watches a widget for horizontal drags. A drag starts once the pointer has
// moved 10 px more sideways than up or down; its end reports whether the
// distance passed the threshold.
class SwipeDetector : public QObject {
    Q_OBJECT
public:
    explicit SwipeDetector(QWidget *target, int thresholdPx = 80);

    int threshold() const { return m_threshold; }
    bool isSwiping() const { return m_swiping; }

signals:
    void swipeStarted();
    void swipeUpdated(int dx);
    // The threshold was passed for the first time during this swipe.
    void thresholdPassed(int dx);
    void swipeEnded(int dx, bool passedThreshold);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<QWidget> m_target;
    int m_threshold;
    QPoint m_pressPos;
    bool m_pressed = false;
    bool m_swiping = false;
    bool m_passed = false;
};

}  // namespace quorvel
