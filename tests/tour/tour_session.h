#pragma once

// The whole application as a user meets it, in this process: the real
// start-up steps mount the root view inside a host window of a given size,
// against the local back end and the Cloud Firestore emulator, and the owner
// of the demo restaurant signs in through the sign-in screens.
#include "tests/support/local_backend.h"

#include <QImage>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>

namespace quorvel {
class MainScreen;
class ModalOverlay;
class Navigator;
class RootView;
}  // namespace quorvel

namespace quorvel::test {

class TourEngine;

class TourSession {
public:
    // The owner of the demo restaurant signs in; with `newcomer` a number the
    // back end does not know signs in instead, and the session stops at the
    // first page of the sign-up (the new organization's set-up).
    TourSession(QSize windowSize, bool dark, QString caseName, bool newcomer = false);
    ~TourSession();
    TourSession(const TourSession &) = delete;
    TourSession &operator=(const TourSession &) = delete;

    // Starts the program and signs in; false (with why()) when a step failed.
    bool start();
    QString why() const { return m_why; }

    LocalBackend &backend() { return m_backend; }
    QString token() const { return m_token; }
    QWidget *window() const { return m_window; }
    RootView *root() const;
    Navigator *navigator() const;
    MainScreen *mainScreen() const;

    // Runs the event loop until `done` holds (false after `timeoutMs`).
    static bool waitFor(const std::function<bool()> &done, int timeoutMs = 20000);
    // Lets queued work (layouts, posted repaints, deferred deletes) run.
    static void settle();

    // A left click at `pos` in window coordinates, dispatched by the window
    // to whatever lies there, as a real click is.
    void clickAt(QPoint pos);
    // A click at the centre of the part of `widget` that is on screen.
    void click(QWidget *widget);
    void key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    // Switches between the light and the dark theme while whatever is open
    // stays open, as when the desktop's setting changes under a program that
    // follows it; false when the other theme did not take.
    bool switchTheme();
    bool dark() const;

    QWidget *overlayHost() const;
    // The top-most open overlay (dialog or sheet), if any.
    ModalOverlay *topOverlay() const;
    // The layer a user works in now: the top overlay's content, or the window.
    QWidget *layer() const;
    // A visible widget of the current layer showing `text` (a label or a
    // button; "&" as shown), or null.
    QWidget *findText(const QString &text) const;
    QWidget *waitForText(const QString &text, int timeoutMs = 20000) const;
    template <class T>
    T *find(const QString &objectName) const
    {
        for (T *w : layer()->findChildren<T *>(objectName))
            if (w->isVisible())
                return w;
        return nullptr;
    }

    // The window as drawn now, saved as `<step>.png` under
    // QUORVEL_SCREENSHOT_DIR/<case> when that is set.
    QImage grab(const QString &step);

private:
    QSize m_size;
    bool m_dark;
    bool m_newcomer;
    QString m_case;
    QString m_why;
    QString m_token;
    LocalBackend m_backend;
    std::unique_ptr<TourEngine> m_engine;
    QPointer<QWidget> m_window;
    int m_shots = 0;
};

}  // namespace quorvel::test
