/*
 * Builds a keyboard- and mouse-driven list of organizations and reports the chosen one through
 * chosen(). Clicks arrive through an event filter on the row frames, keys through keyPressEvent();
 * both end in chooseRow(), which drops entries that cannot be chosen. m_highlighted is the shared
 * state of the keyboard path: moveHighlight() changes it, then restyles the rows and scrolls the
 * new one into view. m_rows and m_entries run in parallel, so one index serves both.
 */
#include "app/widgets/organization_selector_content.h"

#include "app/theme/app_colors.h"
#include "app/theme/css_color.h"
#include "app/widgets/animations.h"
#include "app/widgets/app_icons.h"

#include <QEasingCurve>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace quorvel {

namespace {
constexpr char16_t kBusiness = 0xe0af;
// Five rows of 80 px.
constexpr int kDefaultMaxViewport = 400;
}  // namespace

OrganizationSelectorContent::OrganizationSelectorContent(QList<OrganizationEntry> entries, QWidget *parent)
    : QWidget(parent), m_entries(std::move(entries))
{
    setObjectName(QStringLiteral("organizationSelector"));
    // Keys must reach this widget, so it takes the focus and the scroll area below refuses it;
    // otherwise the scroll area could use the arrow keys for scrolling.
    setFocusPolicy(Qt::StrongFocus);
    const QColor textPrimary = AppColors::getTextPrimaryColor();
    const QColor textSecondary = AppColors::getTextSecondaryColor();

    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(12);
    auto *heading = new QHBoxLayout;
    heading->setSpacing(10);
    heading->addWidget(AppIcons::label(kBusiness, 24, textPrimary, this));
    auto *title = new QLabel(QStringLiteral("Select Organization"), this);
    title->setObjectName(QStringLiteral("organizationSelectorTitle"));
    title->setStyleSheet(QStringLiteral("color: %1; font-family: Inter; font-size: 18px; font-weight: 700;").arg(cssColor(textPrimary)));
    heading->addWidget(title, 1);
    col->addLayout(heading);

    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("organizationList"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFocusPolicy(Qt::NoFocus);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    auto *list = new QWidget;
    list->setObjectName(QStringLiteral("organizationRows"));
    // The selector names this widget so that the style does not cascade to the rows inside.
    list->setStyleSheet(QStringLiteral("QWidget#organizationRows { background: transparent; }"));
    auto *rows = new QVBoxLayout(list);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    for (int i = 0; i < m_entries.size(); ++i) {
        const OrganizationEntry &e = m_entries[i];
        auto *row = new QFrame(list);
        // The index makes the name unique, which refreshRows() needs to style one row by its name.
        row->setObjectName(QStringLiteral("organizationRow%1").arg(i));
        row->setFixedHeight(kRowHeight);  // the scroll rule counts on exactly 80 px
        row->setCursor(e.canBeChosen() ? Qt::PointingHandCursor : Qt::ArrowCursor);
        // The text labels do not accept mouse events, so a click on them passes to the row and is
        // caught by the filter there.
        row->installEventFilter(this);
        auto *r = new QHBoxLayout(row);
        r->setContentsMargins(16, 0, 12, 0);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(4);
        auto *name = new QLabel(e.name, row);
        name->setObjectName(QStringLiteral("organizationName"));
        name->setStyleSheet(QStringLiteral("color: %1; font-family: Inter; font-size: 16px; font-weight: 600; background: transparent; border: none;")
                                .arg(cssColor(textPrimary)));
        auto *sub = new QLabel(e.subtitle(), row);
        sub->setObjectName(QStringLiteral("organizationSubtitle"));
        sub->setStyleSheet(QStringLiteral("color: %1; font-family: Inter; font-size: 13px; background: transparent; border: none;")
                               .arg(cssColor(textSecondary)));
        texts->addStretch(1);
        texts->addWidget(name);
        texts->addWidget(sub);
        texts->addStretch(1);
        r->addLayout(texts, 1);
        auto *chevron = AppIcons::label(AppIcons::chevronRight, 24, textSecondary, row);
        chevron->setStyleSheet(QStringLiteral("background: transparent; border: none;"));
        r->addWidget(chevron);
        rows->addWidget(row);
        m_rows.append(row);
    }
    // Takes up spare height, so that a few rows stay at the top when the viewport is taller than
    // they are.
    rows->addStretch(1);
    m_scroll->setWidget(list);
    col->addWidget(m_scroll, 1);

    m_scrollAnimation = new QVariantAnimation(this);
    m_scrollAnimation->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_scrollAnimation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &v) { m_scroll->verticalScrollBar()->setValue(v.toInt()); });

    // Three entries give 240 px; six would need 480 and are held to 400, with the rest scrolling.
    setViewportHeight(qMin(static_cast<int>(m_entries.size()) * kRowHeight, kDefaultMaxViewport));
    refreshRows();
}

void OrganizationSelectorContent::setViewportHeight(int height)
{
    // At least one row stays visible, so an empty list still takes 80 px.
    m_scroll->setFixedHeight(qMax(height, kRowHeight));
    updateGeometry();
}

void OrganizationSelectorContent::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Put off to the next pass of the event loop, so that it comes after focus changes made while
    // the widget is being shown. With `this` as context the call is dropped if the widget is
    // deleted first.
    QTimer::singleShot(0, this, [this] { setFocus(Qt::OtherFocusReason); });
}

void OrganizationSelectorContent::keyPressEvent(QKeyEvent *event)
{
    if (handleKeyEvent(event))
        event->accept();
    else
        QWidget::keyPressEvent(event);
}

// The cast pointer is only compared with the rows, so another watched object gives index -1 and
// goes to the base class. A left release on a row is consumed even when its entry cannot be
// chosen, and it leaves the keyboard highlight where it was.
bool OrganizationSelectorContent::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonRelease) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        const int index = static_cast<int>(m_rows.indexOf(static_cast<QWidget *>(watched)));
        if (index >= 0 && mouse->button() == Qt::LeftButton) {
            chooseRow(index);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Returns whether the key was used. At either end of the list the arrow is refused rather than
// wrapped, and keyPressEvent() hands it to the base class, which lets it travel on to the parent,
// as with Esc. In an empty list size() - 1 is -1, so the highlight stays at 0.
bool OrganizationSelectorContent::handleKeyEvent(QKeyEvent *event)
{
    // Key presses only; a held key's repeats do not move the highlight.
    if (event->type() != QEvent::KeyPress || event->isAutoRepeat())
        return false;
    switch (event->key()) {
    case Qt::Key_Down:
        if (m_highlighted >= m_entries.size() - 1)
            return false;
        moveHighlight(m_highlighted + 1);
        return true;
    case Qt::Key_Up:
        if (m_highlighted <= 0)
            return false;
        moveHighlight(m_highlighted - 1);
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        selectFocusedOrganization();
        return true;
    default:
        return false;
    }
}

// Expects an index already checked by handleKeyEvent(). The highlight is stored first because both
// calls after it read it.
void OrganizationSelectorContent::moveHighlight(int index)
{
    m_highlighted = index;
    refreshRows();
    scrollToFocusedItem();
}

void OrganizationSelectorContent::selectFocusedOrganization()
{
    chooseRow(m_highlighted);
}

// The range check also covers Enter in an empty list, where the highlight is 0 and the size is 0.
void OrganizationSelectorContent::chooseRow(int index)
{
    if (index < 0 || index >= m_entries.size())
        return;
    const OrganizationEntry &e = m_entries[index];
    if (!e.canBeChosen())
        return;
    // The id is dereferenced unchecked, so canBeChosen() must be true only for entries that have
    // one. A missing phone number is sent as an empty string.
    emit chosen(*e.organizationId, e.phoneNumber.value_or(QString()));
}

void OrganizationSelectorContent::scrollToFocusedItem()
{
    QScrollBar *bar = m_scroll->verticalScrollBar();
    // During an animation the next target is worked out from where the list is heading, not from
    // where it is. With the bar at 40 on its way to 80, a quick second key press counts from 80,
    // so fast presses add up correctly.
    const int current = m_scrollAnimation->state() == QAbstractAnimation::Running ? m_targetScroll : bar->value();
    const int target = scrollTopForRow(m_highlighted, current, m_scroll->viewport()->height(), kRowHeight);
    // Stored before the early return, so that targetScrollTop() is right even when nothing has to
    // move.
    m_targetScroll = target;
    // A running animation rules out the shortcut: the bar may just be passing the target and would
    // be carried beyond it.
    if (target == bar->value() && m_scrollAnimation->state() != QAbstractAnimation::Running)
        return;
    m_scrollAnimation->stop();
    const int duration = Animations::duration(200);
    // Without a positive duration the list jumps straight to the target.
    if (duration <= 0) {
        bar->setValue(target);
        return;
    }
    m_scrollAnimation->setDuration(duration);
    // Starts at the real bar position, so that a change of target midway shows no jump.
    m_scrollAnimation->setStartValue(bar->value());
    m_scrollAnimation->setEndValue(target);
    m_scrollAnimation->start();
}

// Restyles every row, which clears the old highlight without having to remember it. The selector
// carries the row's object name, so the labels inside, which are frames too, get neither the
// background nor the divider.
void OrganizationSelectorContent::refreshRows()
{
    const QColor highlight = AppColors::withOpacity(AppColors::getTextPrimaryColor(), 0.10);
    const QColor divider = AppColors::getGlassBorderColor();
    for (int i = 0; i < m_rows.size(); ++i) {
        const QString bg = i == m_highlighted ? cssColor(highlight) : QStringLiteral("transparent");
        m_rows[i]->setStyleSheet(QStringLiteral("QFrame#%1 { background: %2; border: none; border-bottom: 1px solid %3; border-radius: 0; }")
                                     .arg(m_rows[i]->objectName(), bg, cssColor(divider)));
    }
}

}  // namespace quorvel
