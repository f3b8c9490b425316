#pragma once

#include "app/widgets/snack_bar.h"

#include <QObject>
#include <QPointer>
#include <QQueue>
#include <QTimer>
#include <QFrame>

class QWidget;


namespace quorvel {

// Shows snack bars over a host widget one at a time, in the order they were
// asked for. A bar stays for its duration (or until its action, a click on
// it, or hideCurrent()), then the next one in the queue appears. A bar that
// waits to be dismissed (a duration longer than kLongestTimedMs) gives way
// to the next message at once. Every bar is drawn in the one message style,
// and is kept clear of the open dialog or sheet and of the widgets
// registered with keepClear() (a bottom tab bar): it sits above them.
class SnackBarHost : public QObject {
    Q_OBJECT
public:
    explicit SnackBarHost(QWidget *host);
    ~SnackBarHost() override;

    static constexpr int kLongestTimedMs = 10000;

    void show(const SnackBar &bar);
    // The bars keep clear of `widget` while it is shown.
    void keepClear(QWidget *widget);
    // Hides the bar on screen; the next queued one follows.
    void hideCurrent();
    // Hides the bar on screen and drops the queue.
    void clear();

    bool isShowing() const { return m_current.has_value(); }
    std::optional<SnackBar> current() const { return m_current; }
    int queuedCount() const { return static_cast<int>(m_queue.size()); }
    // The widget of the bar on screen (for tests and screenshots).
    QFrame *currentWidget() const { return m_widget; }
    // Runs the action of the bar on screen as a tap on it would.
    bool triggerAction();

    void setGeometry(const QRect &) { reposition(); }

    // The host of the navigator `widget` lives in, or nullptr.
    static SnackBarHost *of(const QWidget *widget);
    // The host of `screen`'s navigator; outside one (a screen shown on its
    // own), a host of the screen's own, made in `own` on first use.
    static SnackBarHost *ofOrOwn(QWidget *screen, SnackBarHost *&own);

signals:
    void shown(const QString &message);
    void hidden(const QString &message);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void showNext();
    void reposition();
    void repositionLater();
    QList<QRect> obstacles();

    QPointer<QWidget> m_host;
    QQueue<SnackBar> m_queue;
    std::optional<SnackBar> m_current;
    QPointer<QFrame> m_widget;
    QTimer m_timer;
    QList<QPointer<QWidget>> m_keepClear;
    bool m_repositionQueued = false;
};

}  // namespace quorvel
