/*
 * Spins a three-quarter arc by letting an endless animation write the angle and request a repaint.
 * The animation runs only between show and hide, so a hidden indicator causes no repaints.
 */
#include "app/widgets/busy_indicator.h"

#include "app/widgets/animations.h"

#include <QPainter>

namespace quorvel {

BusyIndicator::BusyIndicator(QWidget *parent, int diameter, int stroke) : QWidget(parent), m_stroke(stroke)
{
    setFixedSize(diameter, diameter);
    m_animation.setStartValue(0.0);
    m_animation.setEndValue(360.0);
    // One turn of 360 degrees takes 1.2 seconds; the loop count of -1 repeats it until stop().
    m_animation.setDuration(1200);
    m_animation.setLoopCount(-1);
    connect(&m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_angle = v.toDouble();
        update();
    });
}

void BusyIndicator::setColor(const QColor &c)
{
    m_color = c;
    update();
}

void BusyIndicator::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The switch is read only here, so changing it affects a visible indicator the next time it is
    // shown.
    if (Animations::enabled())
        m_animation.start();
}

void BusyIndicator::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    m_animation.stop();
}

void BusyIndicator::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(m_color, m_stroke, Qt::SolidLine, Qt::RoundCap));
    // The pen is centred on the arc, so the inset keeps the stroke and its round caps inside the
    // widget.
    const QRectF r = QRectF(rect()).adjusted(m_stroke, m_stroke, -m_stroke, -m_stroke);
    // Angles are in sixteenths of a degree and positive means counterclockwise; the minus makes
    // the arc turn clockwise. At 90 degrees it starts at -1440.
    p.drawArc(r, static_cast<int>(-m_angle * 16), 270 * 16);
}

}  // namespace quorvel
