#pragma once

#include <QObject>

#include <functional>

class QWidget;

namespace quorvel {

// Turns the system's back actions (the Back key, Alt+Left and the mouse's
// Back button) anywhere in a screen's window into one back callback, while
// that screen is shown and no overlay is open over it. Lives as long as the
// screen it serves.
class GlobalBackButtonHandler : public QObject {
    Q_OBJECT
public:
    GlobalBackButtonHandler(QWidget *screen, std::function<void()> onBack);
    ~GlobalBackButtonHandler() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *m_screen;
    std::function<void()> m_onBack;
};

}  // namespace quorvel
