/*
 * Paints a rounded, bordered panel behind one content widget and can act as a tap target. Setters
 * store a value and request a repaint; paintEvent() then picks the gradient or a surface fill and
 * draws the border over it. Theme brightness and the surrounding overlay are looked up at each
 * paint, so a repaint is enough to pick up a change in either.
 */
#include "app/widgets/glass_container.h"

#include "app/theme/app_colors.h"
#include "app/theme/app_theme.h"
#include "app/widgets/modal_overlay.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace quorvel {

GlassContainer::GlassContainer(QWidget *content, QWidget *parent) : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (content)
        setContent(content);
}

void GlassContainer::setContent(QWidget *content)
{
    // The old content is deleted with a delay, so it may safely be the one whose signal led here.
    if (m_content)
        m_content->deleteLater();
    m_content = content;
    if (content)
        layout()->addWidget(content);
}

void GlassContainer::setCornerRadius(int radius)
{
    m_radius = radius;
    update();
}

void GlassContainer::setBlur(double blur)
{
    m_blur = blur;
    update();
}

void GlassContainer::setBorderColor(const QColor &color)
{
    m_border = color;
    update();
}

void GlassContainer::setGradient(const std::optional<QLinearGradient> &gradient)
{
    m_gradient = gradient;
    update();
}

void GlassContainer::setPadding(const QMargins &padding)
{
    layout()->setContentsMargins(padding);
}

void GlassContainer::setTapAction(std::function<void()> action)
{
    // An empty function removes the action and brings the arrow cursor back.
    m_tap = std::move(action);
    setCursor(m_tap ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void GlassContainer::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset puts the 1-pixel border on pixel centres and keeps it from being cut
    // off at the widget's edge.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath path;
    path.addRoundedRect(r, m_radius, m_radius);
    const Brightness b = AppTheme::brightness();
    if (m_gradient) {
        // A copy keeps the caller's colour stops, but its end points are replaced so that it
        // always spans the panel's diagonal at the current size.
        QLinearGradient g = *m_gradient;
        g.setStart(0, 0);
        g.setFinalStop(width(), height());
        p.fillPath(path, g);
    } else {
        // Without a backdrop blur, a denser fill keeps content behind readable.
        // In a dialog or sheet the glass lies over a whole screen of buttons
        // and texts: it is drawn solid there, so none of them shows through.
        QColor fill = AppColors::getSurfaceColor(b);
        // More blur means a denser fill: 8 gives 0.80 + 8 / 400 = 0.82, and from 56 on the value
        // stays at 0.94.
        if (!insideModal())
            fill.setAlphaF(static_cast<float>(qBound(0.80, 0.80 + m_blur / 400.0, 0.94)));
        p.fillPath(path, fill);
    }
    p.setPen(QPen(m_border.value_or(AppColors::getGlassBorderColor(b)), 1));
    p.drawPath(path);
}

// Climbs the parent chain, so an overlay at any depth above counts; the panel itself isn't tested.
bool GlassContainer::insideModal() const
{
    for (const QWidget *w = parentWidget(); w; w = w->parentWidget()) {
        if (qobject_cast<const ModalOverlay *>(w))
            return true;
    }
    return false;
}

void GlassContainer::mouseReleaseEvent(QMouseEvent *event)
{
    // A release outside the panel cancels the tap. After the action nothing here touches the panel
    // again, and the event stays accepted, so a parent doesn't see the same click; other releases
    // go to QWidget, which lets them pass on.
    if (m_tap && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        m_tap();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

}  // namespace quorvel
