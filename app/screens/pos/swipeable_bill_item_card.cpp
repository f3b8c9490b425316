/*
 * Lays a bill card over a coloured band and slides the card left to uncover it. The swipe
 * detector's signals drive dragTo() and release(), and the spring-back animation feeds its values
 * into setOffset(). Drag, animation and resize share m_offset, so a drag must stop the animation
 * before it moves the card.
 */
#include "app/screens/pos/swipeable_bill_item_card.h"

#include "app/screens/pos/bill_item_card.h"
#include "app/theme/app_colors.h"
#include "app/widgets/animations.h"
#include "app/widgets/app_icons.h"
#include "app/widgets/swipe_detector.h"

#include <QHBoxLayout>
#include <QLabel>

#include <algorithm>

namespace quorvel {

namespace {
// Offsets are negative because the card moves left from 0.
constexpr double kMaxOffset = -80;
constexpr double kCancelBeyond = -40;
}  // namespace

SwipeableBillItemCard::SwipeableBillItemCard(BillItemCard *card, QWidget *parent) : QWidget(parent), m_card(card)
{
    setObjectName(QStringLiteral("swipeableBillItem"));
    m_band = new QWidget(this);
    m_band->setObjectName(QStringLiteral("billSwipeBand"));
    m_band->setAttribute(Qt::WA_StyledBackground);
    m_band->setStyleSheet(QStringLiteral("QWidget#billSwipeBand { background: %1; border-radius: 12px; }")
                              .arg(AppColors::error().name()));
    auto *h = new QHBoxLayout(m_band);
    h->setContentsMargins(12, 0, 16, 0);
    h->addStretch(1);
    h->addWidget(AppIcons::label(0xe5c9, 18, Qt::white, m_band));
    auto *text = new QLabel(QStringLiteral("Cancel"), m_band);
    text->setStyleSheet(QStringLiteral("color: white; font-weight: 700;"));
    h->addWidget(text);
    m_band->hide();
    // The card becomes a child of this widget and is raised above the band, which stays covered
    // until the card moves.
    m_card->setParent(this);
    m_card->raise();

    m_springBack.setDuration(Animations::duration(200));
    m_springBack.setEasingCurve(QEasingCurve::OutCubic);
    connect(&m_springBack, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) { setOffset(v.toDouble()); });

    m_swipe = new SwipeDetector(m_card, 40);
    connect(m_swipe, &SwipeDetector::swipeStarted, this, [this] { m_springBack.stop(); });
    connect(m_swipe, &SwipeDetector::swipeUpdated, this, &SwipeableBillItemCard::dragTo);
    connect(m_swipe, &SwipeDetector::swipeEnded, this, [this](int, bool) { release(); });
}

QSize SwipeableBillItemCard::sizeHint() const
{
    return m_card->sizeHint();
}

void SwipeableBillItemCard::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_band->setGeometry(rect());
    // Keeps the current offset, so a resize in the middle of a drag or spring-back doesn't make
    // the card jump.
    m_card->setGeometry(static_cast<int>(m_offset), 0, width(), height());
}

void SwipeableBillItemCard::setOffset(double offset)
{
    m_offset = offset;
    m_card->move(static_cast<int>(offset), 0);
}

bool SwipeableBillItemCard::isBandVisible() const
{
    // Asks relative to this widget, so the answer holds even while the window itself isn't shown.
    return m_band->isVisibleTo(this);
}

void SwipeableBillItemCard::dragTo(int dx)
{
    m_springBack.stop();
    // A drag to -120 stops at -80, and a drag to the right stays at 0.
    setOffset(std::clamp<double>(dx, kMaxOffset, 0));
    m_band->setVisible(m_offset < 0);
}

void SwipeableBillItemCard::release()
{
    // Copied because start() can already change m_offset through setOffset(), while the test below
    // needs the offset at release.
    const double released = m_offset;
    m_band->hide();
    m_springBack.stop();
    m_springBack.setStartValue(released);
    m_springBack.setEndValue(0.0);
    if (released != 0)
        m_springBack.start();
    // Strictly beyond: -41 asks to cancel, exactly -40 only springs back. The signal comes last,
    // so no member is used after its handlers have run.
    if (released < kCancelBeyond)
        emit cancelRequested();
}

}  // namespace quorvel
