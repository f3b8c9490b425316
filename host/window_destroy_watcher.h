#pragma once

#include <QAbstractNativeEventFilter>
#include <QObject>
#include <QPointer>
#include <QWidget>

namespace quorvel::host {

// Notices when another X client destroys our top-level window (for example
// `xdotool windowclose`, or a session tearing windows down). Qt does not track
// that: its widget stays "open" and the event loop would run on forever with
// no window on screen. The watcher reports it so the host can end as if the
// user had closed the window. Other platforms never deliver these events.
class WindowDestroyWatcher : public QObject, public QAbstractNativeEventFilter {
    Q_OBJECT
public:
    // Watches `window`, and is owned by it.
    explicit WindowDestroyWatcher(QWidget *window);
    ~WindowDestroyWatcher() override;

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

signals:
    // Queued: emitted from the event loop, never from inside the filter.
    void destroyedByWindowSystem();

private:
    QPointer<QWidget> m_window;
    bool m_reported = false;
};

}  // namespace quorvel::host
