/*
 * Keeps the label, icon, look and busy flag as the button's state and derives everything visible
 * from them in one place, refresh(). The setters store their values and call it, so a label set
 * while busy is kept and appears once the button is idle again. The progress circle is a child
 * placed by hand, centred on each resize and whenever the busy look is applied.
 */
#include "app/widgets/sign_in_button.h"

#include "app/theme/css_color.h"
#include "app/widgets/app_icons.h"
#include "app/widgets/busy_indicator.h"

#include <QResizeEvent>

namespace quorvel {

SignInButton::SignInButton(const QString &label, std::optional<char16_t> icon, const Look &look, QWidget *parent)
    : QPushButton(parent), m_label(label), m_icon(icon), m_look(look)
{
    setCursor(Qt::PointingHandCursor);
    // The icon follows the label.
    setLayoutDirection(Qt::RightToLeft);
    // Must exist before refresh(), which uses it without a check.
    m_indicator = new BusyIndicator(this, look.indicatorSize, 3);
    m_indicator->hide();
    refresh();
}

void SignInButton::setBusy(bool busy)
{
    if (m_busy == busy)
        return;
    m_busy = busy;
    refresh();
}

void SignInButton::setLabel(const QString &label, std::optional<char16_t> icon)
{
    m_label = label;
    m_icon = icon;
    refresh();
}

void SignInButton::setLook(const Look &look)
{
    m_look = look;
    refresh();
}

void SignInButton::resizeEvent(QResizeEvent *event)
{
    QPushButton::resizeEvent(event);
    m_indicator->move((width() - m_indicator->width()) / 2, (height() - m_indicator->height()) / 2);
}

void SignInButton::refresh()
{
    setFixedHeight(m_look.height);
    // A disabled button emits no clicks, which is what blocks a second tap while busy.
    setEnabled(!m_busy);
    const QColor bg = m_busy ? m_look.busyBackground : m_look.background;
    // The first arg() call fills %1 and %2 together, leaving %3 for the radius.
    setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: %3px;"
                                 " font-family: Inter; font-size: 15px; font-weight: 700; letter-spacing: 1px;"
                                 " padding: 0 16px; }")
                      .arg(cssColor(bg), cssColor(m_look.foreground))
                      .arg(m_look.radius));
    // Only the displayed text is cleared; m_label keeps the words for the idle branch to restore.
    if (m_busy) {
        setText(QString());
        setIcon(QIcon());
        m_indicator->setColor(m_look.busyIndicator);
        m_indicator->show();
        m_indicator->move((width() - m_indicator->width()) / 2, (height() - m_indicator->height()) / 2);
    } else {
        m_indicator->hide();
        setText(m_label);
        if (m_icon) {
            // Rendered for the screen's pixel ratio so the 20 px glyph stays sharp.
            setIcon(QIcon(AppIcons::pixmap(*m_icon, 20, m_look.foreground, devicePixelRatioF())));
            setIconSize(QSize(20, 20));
        } else {
            setIcon(QIcon());
        }
    }
}

}  // namespace quorvel
