/*
 * Paints a coloured disc with the user's initials and lays a network picture over it as a child
 * widget. The child's state decides what shows: on failure it hides itself, and the repaint that
 * follows draws the initials on the disc beneath. Without an address no child is made, and the
 * initials show from the start.
 */
#include "app/widgets/profile_avatar.h"

#include "app/theme/app_colors.h"
#include "app/widgets/network_image.h"

#include <QPainter>

namespace quorvel {

ProfileAvatar::ProfileAvatar(const QString &imageUrl, const QString &firstName, const QString &lastName, int size,
                             bool showBorder, QWidget *parent)
    : QWidget(parent), m_first(firstName), m_last(lastName), m_size(size), m_border(showBorder)
{
    setFixedSize(size, size);
    // An address of spaces alone counts as none.
    if (!imageUrl.trimmed().isEmpty()) {
        m_image = new NetworkImage(this);
        m_image->setGeometry(rect());
        m_image->setFit(NetworkImage::Fit::Cover);
        m_image->setClipCircle(true);
        m_image->setPlaceholderPainter([](QPainter &p, const QRect &r) {
            p.setPen(Qt::NoPen);
            p.setBrush(AppColors::primary());
            p.drawEllipse(r);
            const double ring = r.width() * 0.3;
            const QRectF arc(r.center().x() - ring / 2, r.center().y() - ring / 2, ring, ring);
            p.setPen(QPen(Qt::white, 2));
            p.setBrush(Qt::NoBrush);
            // Qt counts arc angles in sixteenths of a degree, so this starts at twelve o'clock and
            // runs three quarters of a circle counter-clockwise.
            p.drawArc(arc, 90 * 16, 270 * 16);
        });
        // Connected before setUrl() so that a state change during that call is not missed.
        connect(m_image, &NetworkImage::stateChanged, this, [this](NetworkImage::State s) {
            m_image->setVisible(s != NetworkImage::State::Failed);
            update();
        });
        m_image->setUrl(imageUrl);
    }
}

QString ProfileAvatar::initials(const QString &firstName, const QString &lastName)
{
    QString out;
    if (!firstName.isEmpty())
        out += firstName.left(1).toUpper();
    if (!lastName.isEmpty())
        out += lastName.left(1).toUpper();
    // "ada" and "lovelace" give "AL"; one empty name leaves a single letter, two give "U".
    return out.isEmpty() ? QStringLiteral("U") : out;
}

bool ProfileAvatar::showsInitials() const
{
    return !m_image || m_image->state() == NetworkImage::State::Failed;
}

void ProfileAvatar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Half of the 2 px border pen falls outside the ellipse; the inset keeps it within the widget.
    const QRectF r = QRectF(rect()).adjusted(1, 1, -1, -1);
    p.setPen(Qt::NoPen);
    p.setBrush(AppColors::primary());
    p.drawEllipse(r);
    if (showsInitials()) {
        QFont f(QStringLiteral("Inter"));
        // A size of 40 gives 16 px text; a pixel size must be above zero.
        f.setPixelSize(qMax(1, static_cast<int>(m_size * 0.4)));
        f.setWeight(QFont::Bold);
        p.setFont(f);
        p.setPen(Qt::white);
        p.drawText(rect(), Qt::AlignCenter, initials());
    }
    if (m_border) {
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(AppColors::getGlassBorderLightColor(), 2));
        p.drawEllipse(r);
    }
}

}  // namespace quorvel
