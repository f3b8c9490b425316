/*
 * Brings three input routes to one callback: shortcuts, an application-wide filter for the mouse
 * button, and key presses delivered to the screen itself. A press handled by the filter is
 * swallowed, so nothing else reacts to it. The handler is a child of the screen and is destroyed
 * with it.
 */
#include "app/screens/global_back_button_handler.h"

#include "app/widgets/modal_overlay.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QShortcut>
#include <QWidget>

namespace quorvel {

GlobalBackButtonHandler::GlobalBackButtonHandler(QWidget *screen, std::function<void()> onBack)
    : QObject(screen), m_screen(screen), m_onBack(std::move(onBack))
{
    for (const QKeySequence &keys : {QKeySequence(Qt::Key_Back), QKeySequence(Qt::ALT | Qt::Key_Left)}) {
        auto *shortcut = new QShortcut(keys, screen);
        // Fires only while the focus is on the screen or inside it.
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        connect(shortcut, &QShortcut::activated, this, [this] {
            if (ModalOverlay::openOverlays(m_screen).isEmpty())
                m_onBack();
        });
    }
    screen->installEventFilter(this);
    // The application sees events for all its objects, which is how presses on the screen's child
    // widgets are noticed.
    qApp->installEventFilter(this);
}

GlobalBackButtonHandler::~GlobalBackButtonHandler()
{
    qApp->removeEventFilter(this);
}

bool GlobalBackButtonHandler::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonPress && static_cast<QMouseEvent *>(event)->button() == Qt::BackButton) {
        // Anywhere in the screen's window while it is the top screen.
        const bool inWindow = m_screen->isVisible() && watched->isWidgetType()
                              && static_cast<QWidget *>(watched)->window() == m_screen->window();
        if ((inWindow && ModalOverlay::openOverlays(m_screen).isEmpty()) || watched == m_screen) {
            m_onBack();
            return true;
        }
    }
    // Keys that reach the screen itself.
    if (event->type() == QEvent::KeyPress && watched == m_screen) {
        auto *key = static_cast<QKeyEvent *>(event);
        // Alt must be the only modifier: Ctrl+Alt+Left is passed on.
        if (key->key() == Qt::Key_Back || (key->key() == Qt::Key_Left && key->modifiers() == Qt::AltModifier)) {
            m_onBack();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace quorvel
