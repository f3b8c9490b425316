#pragma once

#include <QObject>

namespace quorvel {

// One rule for the mouse wheel over value widgets (combo boxes, sliders,
// spin boxes): such a widget takes the wheel only while it has the keyboard
// focus. Otherwise the wheel goes on to the page around it, which scrolls,
// so rolling the wheel down a form never changes a stored value by itself.
class WheelGuard : public QObject {
    Q_OBJECT
public:
    // Installs the rule on the application; later calls do nothing.
    static void install();
    // Whether `widget` is a value widget that the rule holds back.
    static bool holdsBack(const QObject *widget);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    using QObject::QObject;
};

}  // namespace quorvel
