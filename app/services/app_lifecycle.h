#pragma once

#include <QObject>

namespace quorvel {

// The application coming back to the front, as one signal: follows
// QGuiApplication::applicationStateChanged (Qt::ApplicationActive after
// another state). Tests call notifyResumed() where the platform sends none.
class AppLifecycle : public QObject {
    Q_OBJECT
public:
    static AppLifecycle &instance();
    void notifyResumed() { emit resumed(); }

signals:
    void resumed();

private:
    AppLifecycle();
    bool m_wasInactive = false;
};

}  // namespace quorvel
