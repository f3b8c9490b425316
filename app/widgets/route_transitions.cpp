#include "app/widgets/route_transitions.h"

#include "app/widgets/animations.h"

#include <QEasingCurve>
#include <QGraphicsOpacityEffect>
#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>

namespace quorvel {

void RouteTransitions::slideFromRight(QWidget *route, int durationMs)
{
    const int duration = Animations::duration(durationMs);
    if (!route || duration <= 0)
        return;
    // A route just added may not be laid out yet: its place is its parent's.
    const int width = route->parentWidget() ? route->parentWidget()->width() : route->width();
    if (width <= 0)
        return;
    // The route's own child: it goes with the route.
    auto *animation = new QVariantAnimation(route);
    animation->setDuration(duration);
    animation->setEasingCurve(QEasingCurve::InOutCubic);
    animation->setStartValue(width);
    animation->setEndValue(0);
    // Each step puts the route back where the layout would, shifted right.
    QObject::connect(animation, &QVariantAnimation::valueChanged, route,
                     [route](const QVariant &x) { route->move(x.toInt(), 0); });
    QObject::connect(animation, &QVariantAnimation::finished, route, [route] { route->move(0, 0); });
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void RouteTransitions::fadeIn(QWidget *route, int durationMs)
{
    const int duration = Animations::duration(durationMs);
    if (!route || duration <= 0)
        return;
    auto *effect = new QGraphicsOpacityEffect(route);
    effect->setOpacity(0.0);
    route->setGraphicsEffect(effect);
    auto *animation = new QVariantAnimation(route);
    animation->setDuration(duration);
    animation->setEasingCurve(QEasingCurve::OutCubic);
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    QPointer<QGraphicsOpacityEffect> guard(effect);
    QObject::connect(animation, &QVariantAnimation::valueChanged, route, [guard](const QVariant &v) {
        if (guard)
            guard->setOpacity(v.toDouble());
    });
    // Drawing through the effect costs; it goes once the route is opaque.
    QObject::connect(animation, &QVariantAnimation::finished, route, [route, guard] {
        if (guard && route->graphicsEffect() == guard)
            route->setGraphicsEffect(nullptr);
    });
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

}  // namespace quorvel
