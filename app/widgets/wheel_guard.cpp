#include "app/widgets/wheel_guard.h"

#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QPointer>
#include <QScrollBar>
#include <QWheelEvent>

namespace quorvel {

namespace {
bool isValueWidget(const QObject *object)
{
    return qobject_cast<const QComboBox *>(object) || qobject_cast<const QAbstractSpinBox *>(object)
           || (qobject_cast<const QAbstractSlider *>(object) && !qobject_cast<const QScrollBar *>(object));
}

// Hands the wheel to the scroll areas around `widget`, nearest first, until
// one of them takes it.
void scrollThePage(QWidget *widget, QWheelEvent *wheel)
{
    for (QWidget *w = widget->parentWidget(); w; w = w->parentWidget()) {
        auto *area = qobject_cast<QAbstractScrollArea *>(w);
        if (!area || !area->viewport()->isAncestorOf(widget))
            continue;
        QWidget *viewport = area->viewport();
        const QPointF at = viewport->mapFromGlobal(wheel->globalPosition());
        QWheelEvent copy(at, wheel->globalPosition(), wheel->pixelDelta(), wheel->angleDelta(), wheel->buttons(),
                         wheel->modifiers(), wheel->phase(), wheel->inverted(), wheel->source(),
                         wheel->pointingDevice());
        copy.setAccepted(false);
        QCoreApplication::sendEvent(viewport, &copy);
        if (copy.isAccepted())
            return;
    }
}
}  // namespace

void WheelGuard::install()
{
    static QPointer<WheelGuard> installed;
    if (installed || !qApp)
        return;
    installed = new WheelGuard(qApp);
    qApp->installEventFilter(installed);
}

bool WheelGuard::holdsBack(const QObject *object)
{
    if (!object || !object->isWidgetType())
        return false;
    const auto *widget = static_cast<const QWidget *>(object);
    // hasFocus() follows a focus proxy (a spin box's line edit).
    return isValueWidget(widget) && widget->isEnabled() && !widget->hasFocus();
}

bool WheelGuard::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Polish && isValueWidget(watched)) {
        // Qt gives a widget that takes "wheel focus" the focus before it
        // sees the wheel, which would let a mere roll over a combo box change
        // it: value widgets take the focus by click and Tab only.
        auto *widget = static_cast<QWidget *>(watched);
        if ((widget->focusPolicy() & Qt::WheelFocus) == Qt::WheelFocus)
            widget->setFocusPolicy(Qt::StrongFocus);
    } else if (event->type() == QEvent::Wheel && holdsBack(watched)) {
        // Not delivered to the value widget: the page around it scrolls.
        scrollThePage(static_cast<QWidget *>(watched), static_cast<QWheelEvent *>(event));
        return true;
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace quorvel
