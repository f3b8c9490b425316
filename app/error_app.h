#pragma once

#include <QWidget>

namespace quorvel {

// What the window shows when the start-up fails: a red error icon,
// "App Initialization Failed" and "Please restart the app", on the light
// theme. It has no controls.
class ErrorApp : public QWidget {
    Q_OBJECT
public:
    explicit ErrorApp(QWidget *parent = nullptr);
};

}  // namespace quorvel
