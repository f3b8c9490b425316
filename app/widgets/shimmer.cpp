/*
 * Draws a rounded block filled with a three-stop gradient whose position follows a looping
 * animation. Each animation step stores the phase and asks for a repaint, and painting turns that
 * phase into the band's centre. Showing the widget starts the loop and hiding it stops it, so no
 * ticks are spent while it is hidden.
 */
#include "app/widgets/shimmer.h"

#include "app/theme/app_colors.h"
#include "app/theme/app_theme.h"
#include "app/widgets/animations.h"

#include <QLinearGradient>
#include <QPainter>

namespace quorvel {

Shimmer::Shimmer(QWidget *parent) : QWidget(parent)
{
    const bool dark = AppTheme::brightness() == Brightness::Dark;
    m_base = AppColors::getSurfaceVariantColor();
    m_highlight = dark ? QColor::fromRgba(0xFF3A3A3A) : QColor::fromRgba(0xFFFFFFFF);
    m_animation.setStartValue(0.0);
    m_animation.setEndValue(1.0);
    m_animation.setDuration(1500);
    m_animation.setLoopCount(-1);
    connect(&m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_phase = v.toDouble();
        update();
    });
}

void Shimmer::setColors(const QColor &base, const QColor &highlight)
{
    m_base = base;
    m_highlight = highlight;
    update();
}

void Shimmer::setCornerRadius(int radius)
{
    m_radius = radius;
    update();
}

void Shimmer::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (Animations::enabled())
        m_animation.start();
}

void Shimmer::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    m_animation.stop();
}

void Shimmer::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double w = width();
    // At a width of 300 the centre runs from -150 to 450 and the band reaches 100 to each side, so
    // it is out of view at both ends and the loop restarts without a visible jump.
    const double centre = -0.5 * w + m_phase * 2.0 * w;
    QLinearGradient g(centre - w / 3, 0, centre + w / 3, 0);
    g.setColorAt(0.0, m_base);
    g.setColorAt(0.5, m_highlight);
    g.setColorAt(1.0, m_base);
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawRoundedRect(rect(), m_radius, m_radius);
}

}  // namespace quorvel
