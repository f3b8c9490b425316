#pragma once

#include <QMainWindow>
#include <QPoint>
#include <QSize>

namespace quorvel::host {

class WindowDestroyWatcher;

// The host's one top-level window: created hidden at a logical origin and
// size, with one child that fills it, and hooks for its subclass.
class NativeWindow : public QMainWindow {
    Q_OBJECT
public:
    NativeWindow();
    ~NativeWindow() override;

    // Creates the window hidden; false when it cannot be created or when
    // onWindowCreated() fails. A window made earlier is destroyed first.
    bool createNativeWindow(const QString &title, QPoint origin, QSize size);
    void destroyNativeWindow();
    void showNativeWindow();
    void setQuitOnDestroy(bool quit) { m_quitOnDestroy = quit; }
    bool quitOnDestroy() const { return m_quitOnDestroy; }
    // Makes `content` the only child, filling the window.
    void setContent(QWidget *content);
    QWidget *content() const { return m_content; }
    bool isCreated() const { return m_created; }

    static int instanceCount();

protected:
    virtual bool onWindowCreated() { return true; }
    virtual void onWindowDestroying() {}
    void closeEvent(QCloseEvent *event) override;

private:
    // The window is gone, closed by the user or destroyed by the window
    // system: release what it holds and end the event loop if asked to.
    void windowGone();

    WindowDestroyWatcher *m_destroyWatcher = nullptr;  // child of this window
    bool m_quitOnDestroy = false;
    bool m_created = false;
    QWidget *m_content = nullptr;
};

}  // namespace quorvel::host
