#include "app/widgets/modal_overlay.h"

#include "app/widgets/animations.h"
#include "app/widgets/navigator.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QStyleHints>
#include <QWindow>

namespace quorvel {

namespace {
QWidget *hostFor(QWidget *anchor)
{
    if (!anchor)
        return nullptr;
    if (Navigator *n = Navigator::of(anchor))
        return n;
    return anchor->window();
}

// A layer closed by a click is gone before the second press of a double
// click arrives, and that press would land on whatever lay under the layer
// (an order card behind "Mark Paid" opens its details). This filter keeps
// where and when the last press happened; once a layer closes, a press on
// the same window that would make a double click with that one (within the
// platform's double-click time and distance) is swallowed together with
// its double-click event and its release. Any other press disarms it.
class PassThroughGuard : public QObject {
public:
    static PassThroughGuard &instance()
    {
        static auto *guard = [] {
            auto *g = new PassThroughGuard(qApp);
            qApp->installEventFilter(g);
            return g;
        }();
        return *guard;
    }

    void arm(QWidget *host)
    {
        if (!m_pressSeen || !host)
            return;
        m_window = host->window();
        m_armedTime = m_lastPressTime;
        m_armedPos = m_lastPressPos;
        m_armed = true;
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const QEvent::Type type = event->type();
        if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonDblClick && type != QEvent::MouseButtonRelease)
            return false;
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (m_swallowing && type == QEvent::MouseButtonPress && !makesDoubleClick(mouse))
            m_swallowing = false;  // a release went astray; a fresh press is the user's
        if (m_swallowing) {
            if (onGuardedWindow(watched)) {
                if (type == QEvent::MouseButtonRelease && mouse->buttons() == Qt::NoButton)
                    m_swallowing = false;
                return true;
            }
        }
        if (type != QEvent::MouseButtonPress)
            return false;
        if (m_armed && onGuardedWindow(watched) && makesDoubleClick(mouse)) {
            m_swallowing = true;
            return true;
        }
        // A press is delivered to the window, then to each widget it
        // propagates to: record it once, by its time.
        if (!m_pressSeen || mouse->timestamp() != m_lastPressTime || mouse->globalPosition() != m_lastPressPos)
            m_armed = false;
        m_pressSeen = true;
        m_lastPressTime = mouse->timestamp();
        m_lastPressPos = mouse->globalPosition();
        return false;
    }

private:
    using QObject::QObject;

    bool onGuardedWindow(QObject *watched) const
    {
        if (!m_window)
            return false;
        if (watched->isWidgetType())
            return static_cast<QWidget *>(watched)->window() == m_window;
        auto *window = qobject_cast<QWindow *>(watched);
        return window && window == m_window->windowHandle();
    }

    bool makesDoubleClick(const QMouseEvent *press) const
    {
        // Events made by hand (sent straight to a widget) carry no time:
        // they are never a platform's double click.
        if (m_armedTime == 0 || press->timestamp() == 0)
            return false;
        const QStyleHints *hints = QGuiApplication::styleHints();
        const quint64 elapsed = press->timestamp() - m_armedTime;
        if (press->timestamp() < m_armedTime || elapsed >= quint64(hints->mouseDoubleClickInterval()))
            return false;
        const QPointF delta = press->globalPosition() - m_armedPos;
        return delta.manhattanLength() <= hints->mouseDoubleClickDistance();
    }

    QPointer<QWidget> m_window;
    bool m_pressSeen = false;
    bool m_armed = false;
    bool m_swallowing = false;
    quint64 m_lastPressTime = 0;
    QPointF m_lastPressPos;
    quint64 m_armedTime = 0;
    QPointF m_armedPos;
};
}  // namespace

ModalOverlay *ModalOverlay::open(QWidget *anchor, QWidget *content, const Options &options,
                                 std::function<void(const QVariant &)> onClosed)
{
    QWidget *host = hostFor(anchor);
    if (!host || !content)
        return nullptr;
    auto *overlay = new ModalOverlay(host, content, options);
    if (onClosed)
        connect(overlay, &ModalOverlay::closed, overlay, [onClosed](const QVariant &r) { onClosed(r); });
    overlay->m_focusBefore = QApplication::focusWidget();
    overlay->show();
    overlay->raise();
    overlay->setFocus();
    if (options.placement == Placement::Bottom && Animations::enabled()) {
        // Slide the sheet up from the bottom edge, then settle it where its
        // content (perhaps changed meanwhile) wants it.
        const QRect end = content->geometry();
        auto *anim = new QPropertyAnimation(content, "geometry", overlay);
        overlay->m_sliding = true;
        connect(anim, &QAbstractAnimation::finished, overlay, [overlay] {
            overlay->m_sliding = false;
            overlay->layoutContent();
        });
        anim->setDuration(Animations::duration(250));
        anim->setStartValue(end.translated(0, end.height()));
        anim->setEndValue(end);
        anim->setEasingCurve(QEasingCurve::OutCubic);
        anim->start(QAbstractAnimation::DeleteWhenStopped);
    }
    return overlay;
}

QList<ModalOverlay *> ModalOverlay::openOverlays(const QWidget *host)
{
    QList<ModalOverlay *> out;
    if (!host)
        return out;
    const QWidget *h = Navigator::of(host) ? static_cast<const QWidget *>(Navigator::of(host)) : host->window();
    for (QObject *child : h->children()) {
        auto *o = qobject_cast<ModalOverlay *>(child);
        if (o && !o->m_closed)
            out.append(o);
    }
    return out;
}

ModalOverlay::ModalOverlay(QWidget *host, QWidget *content, const Options &options)
    : QWidget(host), m_content(content), m_options(options)
{
    setObjectName(QStringLiteral("modalOverlay"));
    PassThroughGuard::instance();
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_NoMousePropagation);
    content->setParent(this);
    content->show();
    // Entries added or texts changed after opening ask for a new layout:
    // the content is sized again for them.
    content->installEventFilter(this);
    host->installEventFilter(this);
    setGeometry(host->rect());
    layoutContent();
}

void ModalOverlay::close(const QVariant &result)
{
    if (m_closed)
        return;
    m_closed = true;
    QWidget *focused = QApplication::focusWidget();
    const bool heldFocus = focused && (focused == this || isAncestorOf(focused));
    PassThroughGuard::instance().arm(parentWidget());
    hide();
    if (heldFocus)
        giveFocusBack();
    // The listener may close the window or sign out, deleting this overlay
    // with everything under the window: touch nothing of it afterwards.
    QPointer<ModalOverlay> self(this);
    emit closed(result);
    if (self)
        deleteLater();
}

void ModalOverlay::giveFocusBack()
{
    // Keys go where they went before this layer opened (Esc to the dialog
    // beneath, typing to its field), never to a widget under a layer that is
    // still open: else the layer on top would answer no key until clicked.
    QWidget *target = m_focusBefore;
    if (target && (!target->isVisible() || !target->isEnabled() || isAncestorOf(target)))
        target = nullptr;
    const QList<ModalOverlay *> open = openOverlays(parentWidget());
    if (!open.isEmpty()) {
        ModalOverlay *top = open.back();
        if (!target || (target != top && !top->isAncestorOf(target)))
            target = top;
    }
    if (target)
        target->setFocus(Qt::OtherFocusReason);
}

void ModalOverlay::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), m_options.scrim);
}

void ModalOverlay::mousePressEvent(QMouseEvent *event)
{
    // Presses that the content's own widgets do not accept bubble up to
    // here too; only a press on the scrim outside the content dismisses.
    const bool onScrim = !m_content || !m_content->geometry().contains(event->position().toPoint());
    if (onScrim && m_options.barrierDismissible && event->button() == Qt::LeftButton)
        close();
    event->accept();
}

void ModalOverlay::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        if (m_options.escapeDismissible)
            close();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool ModalOverlay::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize) {
        setGeometry(parentWidget()->rect());
        layoutContent();
    } else if (watched != parentWidget() && event->type() == QEvent::LayoutRequest && !m_closed) {
        // The content, or what one of its scroll areas holds, asks for a
        // new layout. Let the widget's own layout take the request first,
        // then size the content to what it now asks for.
        const bool handled = QWidget::eventFilter(watched, event);
        if (!m_layingOut)
            QMetaObject::invokeMethod(this, &ModalOverlay::layoutContent, Qt::QueuedConnection);
        return handled;
    }
    return QWidget::eventFilter(watched, event);
}

void ModalOverlay::layoutContent()
{
    if (!m_content || m_closed || m_layingOut)
        return;
    m_layingOut = true;
    if (m_options.fitScrolledContent) {
        // A scroll area keeps to itself that what it holds changed size
        // (an error line shown under a field, say): watch what each one
        // holds now, so that the content grows or shrinks with it.
        for (QScrollArea *area : m_content->findChildren<QScrollArea *>())
            if (QWidget *inner = area->widget())
                inner->installEventFilter(this);
    }
    const QRect target = contentRect();
    if (m_content->geometry() != target && !m_sliding)
        m_content->setGeometry(target);
    m_layingOut = false;
}

int ModalOverlay::wantedHeight(int width) const
{
    const QSize hint = m_content->sizeHint().expandedTo(m_content->minimumSizeHint());
    int wanted = m_content->hasHeightForWidth() ? m_content->heightForWidth(width) : hint.height();
    if (!m_options.fitScrolledContent)
        return wanted;
    for (QScrollArea *area : m_content->findChildren<QScrollArea *>()) {
        QWidget *inner = area->widget();
        if (!inner || !area->widgetResizable() || !area->isVisibleTo(m_content))
            continue;
        bool nested = false;
        for (QWidget *p = area->parentWidget(); p && p != m_content; p = p->parentWidget())
            nested = nested || qobject_cast<QAbstractScrollArea *>(p) != nullptr;
        if (nested)
            continue;
        const int innerWidth = area->width() > 0 ? area->width() - 2 * area->frameWidth() : width;
        const int full = inner->hasHeightForWidth() ? inner->heightForWidth(innerWidth) : inner->sizeHint().height();
        wanted += qMax(0, full + 2 * area->frameWidth() - area->sizeHint().height());
    }
    return wanted;
}

QRect ModalOverlay::contentRect() const
{
    constexpr int inset = 16;
    const QSize hint = m_content->sizeHint().expandedTo(m_content->minimumSizeHint());
    const bool bottom = m_options.placement == Placement::Bottom;
    const int maxHeight = m_options.maxHeightShare > 0 ? int(height() * m_options.maxHeightShare)
                                                        : height() - (bottom ? 0 : 2 * inset);
    auto fitHeight = [&](int wanted) {
        int h = qMax(wanted, m_options.minContentHeight);
        h = qMin(h, qMax(maxHeight, qMin(m_options.minContentHeight, height())));
        return qBound(m_content->minimumHeight(), h, qMin(m_content->maximumHeight(), height()));
    };
    if (bottom) {
        const int h = fitHeight(wantedHeight(width()));
        return QRect(0, height() - h, width(), h);
    }
    int w = 0;
    if (m_options.widthShare)
        w = qMin(int(width() * m_options.widthShare(width())), m_options.maxContentWidth);
    else
        w = qMin(qMin(m_options.maxContentWidth, width() - 2 * inset), qMax(hint.width(), 280));
    // The content's own limits win; the position is worked out from the
    // size it really gets, so it stays centred.
    w = qBound(m_content->minimumWidth(), w, qMin(m_content->maximumWidth(), width()));
    const int h = fitHeight(wantedHeight(w));
    return QRect((width() - w) / 2, (height() - h) / 2, w, h);
}

}  // namespace quorvel
