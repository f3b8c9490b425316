/*
 * Keeps a stack of screens in step across two containers: m_routes holds the order, and the
 * QStackedWidget displays one of them. The methods that change the stack edit both and then call
 * showTop(), which picks the visible route and announces it. Removed routes go to discard() after
 * that, so the stacked widget never has to pick a substitute for a removed current page.
 */
#include "app/widgets/navigator.h"

#include "app/widgets/snack_bar_host.h"

#include <QFrame>
#include <QResizeEvent>
#include <QStackedWidget>

namespace quorvel {

Navigator::Navigator(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("navigator"));
    m_stack = new QStackedWidget(this);
    m_stack->setObjectName(QStringLiteral("routeStack"));
    m_snackBars = new SnackBarHost(this);
}

Navigator::~Navigator() = default;

void Navigator::push(QWidget *route)
{
    if (!route)
        return;
    m_routes.append(route);
    m_stack->addWidget(route);
    showTop();
}

void Navigator::replace(QWidget *route)
{
    if (!route)
        return;
    // Null when the stack is empty or the top route was deleted elsewhere; discard() accepts null.
    QWidget *old = m_routes.isEmpty() ? nullptr : m_routes.takeLast().data();
    m_routes.append(route);
    m_stack->addWidget(route);
    showTop();
    discard(old);
}

void Navigator::pushAndRemoveAll(QWidget *route)
{
    if (!route)
        return;
    // The copied QPointers turn null if a topRouteChanged listener deletes an old route, and
    // discard() then skips it.
    const QList<QPointer<QWidget>> old = m_routes;
    m_routes.clear();
    m_routes.append(route);
    m_stack->addWidget(route);
    showTop();
    for (const auto &r : old)
        discard(r);
}

bool Navigator::pop()
{
    if (m_routes.size() <= 1)
        return false;
    QWidget *old = m_routes.takeLast();
    showTop();
    discard(old);
    return true;
}

QWidget *Navigator::top() const
{
    return m_routes.isEmpty() ? nullptr : m_routes.last().data();
}

QList<QWidget *> Navigator::routes() const
{
    QList<QWidget *> out;
    for (const auto &r : m_routes)
        if (r)
            out.append(r);
    return out;
}

Navigator *Navigator::of(const QWidget *widget)
{
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        if (auto *n = qobject_cast<Navigator *>(const_cast<QWidget *>(w)))
            return n;
    }
    return nullptr;
}

void Navigator::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The stack is in no layout, so its geometry must be set by hand.
    m_stack->setGeometry(rect());
}

void Navigator::showTop()
{
    // Drop routes deleted behind our back.
    m_routes.removeIf([](const QPointer<QWidget> &r) { return r.isNull(); });
    QWidget *t = top();
    if (t)
        m_stack->setCurrentWidget(t);
    if (QWidget *bar = m_snackBars->currentWidget())
        bar->raise();
    // Listeners run before the callers discard the outgoing routes, so those widgets still exist
    // here.
    emit topRouteChanged(t);
}

void Navigator::discard(QWidget *route)
{
    if (!route)
        return;
    m_stack->removeWidget(route);
    // removeWidget() leaves the route a child of the stack. Deferred deletion lets a route pop
    // itself from its own slot.
    route->hide();
    route->deleteLater();
}

}  // namespace quorvel
