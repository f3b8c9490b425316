/*
 * Draws an on/off button from one number, m_position, which runs from 0 (off) to 1 (on). Qt's two
 * check-state hooks both lead to animateTo(), which moves that number at once or through the
 * animation, and each step asks for a repaint. Painting takes both the knob's place and the
 * track's colour from it, so the two move together.
 */
#include "app/widgets/toggle_switch.h"

#include "app/theme/app_colors.h"
#include "app/widgets/animations.h"

#include <QPainter>

namespace quorvel {

ToggleSwitch::ToggleSwitch(QWidget *parent) : QAbstractButton(parent)
{
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    m_active = AppColors::primary();
    m_inactive = AppColors::getTextTertiaryColor();
    connect(&m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_position = v.toDouble();
        update();
    });
}

void ToggleSwitch::checkStateSet()
{
    QAbstractButton::checkStateSet();
    animateTo(isChecked());
}

// Qt does not call checkStateSet() for a change made inside nextCheckState(), so a click has to
// start the slide here. The base call comes first, as it flips the state read next.
void ToggleSwitch::nextCheckState()
{
    QAbstractButton::nextCheckState();
    animateTo(isChecked());
}

void ToggleSwitch::setActiveColor(const QColor &c)
{
    m_active = c;
    update();
}

void ToggleSwitch::setInactiveColor(const QColor &c)
{
    m_inactive = c;
    update();
}

// Mixes each channel linearly: with red 0.2 when off and 0.8 when on, a position of 0.5 gives 0.5.
QColor ToggleSwitch::trackColor() const
{
    const QColor &off = m_inactive;
    return QColor::fromRgbF(off.redF() + (m_active.redF() - off.redF()) * m_position,
                            off.greenF() + (m_active.greenF() - off.greenF()) * m_position,
                            off.blueF() + (m_active.blueF() - off.blueF()) * m_position);
}

QSize ToggleSwitch::sizeHint() const
{
    return {48, 28};
}

void ToggleSwitch::animateTo(bool on)
{
    const double target = on ? 1.0 : 0.0;
    m_animation.stop();
    const int ms = Animations::duration(200);
    if (ms == 0) {
        m_position = target;
        update();
        return;
    }
    m_animation.setDuration(ms);
    // Starts from where the knob is now, so a switch flipped back at 0.6 slides from 0.6 without a
    // jump.
    m_animation.setStartValue(m_position);
    m_animation.setEndValue(target);
    m_animation.setEasingCurve(QEasingCurve::InOutCubic);
    m_animation.start();
}

void ToggleSwitch::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF track = QRectF(rect()).adjusted(1, 3, -1, -3);
    // A switch that takes no taps is drawn whole at half opacity.
    if (!isEnabled())
        p.setOpacity(0.5);
    p.setPen(Qt::NoPen);
    p.setBrush(trackColor());
    p.drawRoundedRect(track, track.height() / 2, track.height() / 2);
    // The knob is as high as the track. At 48 by 28 it is 22 wide and x runs from 3 to 23, leaving
    // 3 px at either end.
    const double d = height() - 6;
    const double x = 3 + (width() - 6 - d) * m_position;
    p.setBrush(Qt::white);
    p.drawEllipse(QRectF(x, 3, d, d));
}

}  // namespace quorvel
