#pragma once

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QTimer>

class QWidget;

namespace quorvel {

// Watches a widget for a press held still (within 10 px) for the given time
// (500 ms by default) and reports it; a release or a move cancels it.
class LongPressDetector : public QObject {
    Q_OBJECT
public:
    explicit LongPressDetector(QWidget *target, int durationMs = 500);

    int duration() const { return m_timer.interval(); }

signals:
    void longPressed(const QPoint &pos);
    // The press that made a long press has been released.
    void longPressReleased(const QPoint &pos);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<QWidget> m_target;
    QTimer m_timer;
    QPoint m_pressPos;
    bool m_fired = false;
};

}  // namespace quorvel
