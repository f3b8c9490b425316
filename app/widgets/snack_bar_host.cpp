#include "app/widgets/snack_bar_host.h"

#include "app/theme/app_fonts.h"
#include "app/theme/css_color.h"
#include "app/widgets/app_icons.h"
#include "app/widgets/modal_overlay.h"
#include "app/widgets/navigator.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTextEdit>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>
#include <optional>

namespace quorvel {

SnackBarHost::SnackBarHost(QWidget *host) : QObject(host), m_host(host)
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &SnackBarHost::hideCurrent);
    if (host)
        host->installEventFilter(this);
}

SnackBarHost::~SnackBarHost() = default;

SnackBarHost *SnackBarHost::of(const QWidget *widget)
{
    Navigator *n = Navigator::of(widget);
    return n ? n->snackBars() : nullptr;
}

SnackBarHost *SnackBarHost::ofOrOwn(QWidget *screen, SnackBarHost *&own)
{
    if (SnackBarHost *host = of(screen))
        return host;
    if (!own)
        own = new SnackBarHost(screen);
    return own;
}

namespace {
// Two asks for the same news (a key held down, a button pressed twice).
bool sameNews(const SnackBar &a, const SnackBar &b)
{
    return a.message == b.message && a.title == b.title && a.background == b.background
           && a.actionLabel.isEmpty() && b.actionLabel.isEmpty();
}

// The part of `widget` its ancestors up to `host` leave on screen, in the
// host's coordinates (empty when none).
QRect shownPart(const QWidget *widget, const QWidget *host)
{
    QRect r(widget->mapTo(host, QPoint(0, 0)), widget->size());
    for (const QWidget *p = widget->parentWidget(); p && p != host; p = p->parentWidget())
        r &= QRect(p->mapTo(host, QPoint(0, 0)), p->size());
    return r & host->rect();
}

// The enabled buttons and the fields (text fields, lists, tabs) a user can
// reach now over `host`, in its coordinates; `bar` is the message itself.
void controlsOf(QWidget *host, const QWidget *bar, QList<QRect> &buttons, QList<QRect> &fields)
{
    // What a user can press or type in now: the open dialog's or sheet's
    // when there is one (the rest lies under its scrim), else the screen's.
    const QList<ModalOverlay *> overlays = ModalOverlay::openOverlays(host);
    const QWidget *layer = overlays.isEmpty() ? host : overlays.last()->content();
    if (!layer)
        return;
    for (const QWidget *w : layer->findChildren<QWidget *>()) {
        const bool button = qobject_cast<const QAbstractButton *>(w) != nullptr;
        const bool field = !button
                           && (qobject_cast<const QLineEdit *>(w) || qobject_cast<const QAbstractScrollArea *>(w)
                               || qobject_cast<const QComboBox *>(w) || qobject_cast<const QAbstractSpinBox *>(w)
                               || qobject_cast<const QTabBar *>(w));
        if (!button && !field)
            continue;
        if (!w->isVisible() || !w->isEnabled() || (bar && bar->isAncestorOf(w)))
            continue;
        // A scroll area counts by the fields in it, not as a whole.
        if (const auto *area = qobject_cast<const QAbstractScrollArea *>(w);
            area && !qobject_cast<const QTextEdit *>(w) && !qobject_cast<const QPlainTextEdit *>(w))
            continue;
        const QRect r = shownPart(w, host);
        if (!r.isEmpty())
            (button ? buttons : fields).append(r);
    }
}
}  // namespace

void SnackBarHost::show(const SnackBar &bar)
{
    // The same message again while it is on screen (or next in line) is
    // not queued a second time: the one on screen stays for its full time.
    if (m_current && sameNews(*m_current, bar) && m_current->durationMs <= kLongestTimedMs) {
        m_timer.start(qMax(0, bar.durationMs));
        return;
    }
    if (!m_queue.isEmpty() && sameNews(m_queue.last(), bar))
        return;
    m_queue.enqueue(bar);
    if (!m_current)
        showNext();
    else if (m_current->durationMs > kLongestTimedMs)
        hideCurrent();  // it waits only for the user: the news goes first
}

void SnackBarHost::keepClear(QWidget *widget)
{
    if (!widget || m_keepClear.contains(widget))
        return;
    m_keepClear.append(widget);
    widget->installEventFilter(this);
    repositionLater();
}

void SnackBarHost::hideCurrent()
{
    if (!m_current)
        return;
    m_timer.stop();
    const QString message = m_current->message;
    m_current.reset();
    if (m_widget) {
        m_widget->hide();
        m_widget->deleteLater();
    }
    m_widget = nullptr;
    emit hidden(message);
    if (!m_queue.isEmpty())
        showNext();
}

void SnackBarHost::clear()
{
    m_queue.clear();
    hideCurrent();
}

bool SnackBarHost::triggerAction()
{
    if (!m_current || m_current->actionLabel.isEmpty())
        return false;
    auto action = m_current->onAction;
    hideCurrent();
    if (action)
        action();
    return true;
}

void SnackBarHost::showNext()
{
    if (m_queue.isEmpty() || !m_host)
        return;
    m_current = m_queue.dequeue();
    const SnackBar &bar = *m_current;

    auto *frame = new QFrame(m_host);
    frame->setObjectName(QStringLiteral("snackBar"));
    frame->setAttribute(Qt::WA_StyledBackground, true);
    frame->setCursor(Qt::PointingHandCursor);
    frame->setToolTip(QStringLiteral("Click to dismiss"));
    frame->installEventFilter(this);  // a click on the bar dismisses it
    frame->setStyleSheet(QStringLiteral("QFrame#snackBar { background: %1; border-radius: 8px; }")
                             .arg(cssColor(bar.background)));
    auto *row = new QHBoxLayout(frame);
    row->setContentsMargins(16, 12, 8, 12);
    row->setSpacing(12);
    if (bar.icon)
        row->addWidget(AppIcons::label(*bar.icon, bar.iconSize, bar.foreground, frame));
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    if (!bar.title.isEmpty()) {
        auto *title = new QLabel(bar.title, frame);
        title->setObjectName(QStringLiteral("snackBarTitle"));
        title->setFont(AppFonts::labelLarge().withWeight(600).font());
        title->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(bar.foreground)));
        texts->addWidget(title);
    }
    auto *message = new QLabel(bar.message, frame);
    message->setObjectName(QStringLiteral("snackBarMessage"));
    message->setWordWrap(true);
    message->setFont((bar.title.isEmpty() ? AppFonts::bodyMedium() : AppFonts::bodySmall()).font());
    message->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(bar.foreground)));
    texts->addWidget(message);
    row->addLayout(texts, 1);
    if (!bar.actionLabel.isEmpty()) {
        auto *action = new QPushButton(bar.actionLabel, frame);
        action->setObjectName(QStringLiteral("snackBarAction"));
        action->setProperty("kind", QStringLiteral("text"));
        action->setCursor(Qt::PointingHandCursor);
        action->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: transparent; border: none; padding: 6px 10px; }")
                                  .arg(cssColor(bar.actionColor)));
        connect(action, &QPushButton::clicked, this, [this] { triggerAction(); });
        row->addWidget(action);
    }
    m_widget = frame;
    reposition();
    frame->show();
    frame->raise();
    m_timer.start(qMax(0, bar.durationMs));
    emit shown(bar.message);
}

QList<QRect> SnackBarHost::obstacles()
{
    QList<QRect> out;
    const QList<ModalOverlay *> overlays = ModalOverlay::openOverlays(m_host);
    if (!overlays.isEmpty()) {
        if (QWidget *content = overlays.last()->content()) {
            content->installEventFilter(this);  // follow it as it moves
            out.append(QRect(content->mapTo(m_host, QPoint(0, 0)), content->size()));
        }
    }
    for (const QPointer<QWidget> &w : std::as_const(m_keepClear)) {
        if (w && w->isVisible() && w->window() == m_host->window() && m_host->isAncestorOf(w))
            out.append(QRect(w->mapTo(m_host, QPoint(0, 0)), w->size()));
    }
    return out;
}

void SnackBarHost::reposition()
{
    m_repositionQueued = false;
    if (!m_widget || !m_host || !m_current)
        return;
    // Every bar floats: inset from the edges, rounded.
    const int margin = qMax(8, m_current->margin);
    const int width = qMax(0, m_host->width() - 2 * margin);
    m_widget->setFixedWidth(width);
    m_widget->adjustSize();
    const int height = m_widget->sizeHint().height();
    const int lowest = m_host->height() - height - margin;
    // Where it may go: the bottom, or just above or below something it
    // must not cover. The lowest place that covers nothing wins; failing
    // that, the lowest one clear of every button and field (over a dialog's
    // text), then of every button (over a field rather than a button), then
    // clear of the dialog, sheet and bars; else the top edge.
    const QList<QRect> clear = obstacles();
    QList<QRect> pressable;
    QList<QRect> fields;
    controlsOf(m_host, m_widget, pressable, fields);
    QList<int> tops{lowest};
    for (const QList<QRect> *list : std::initializer_list<const QList<QRect> *>{&clear, &pressable, &fields}) {
        for (const QRect &r : *list) {
            tops.append(r.top() - margin - height);
            tops.append(r.bottom() + 1 + margin);
        }
    }
    std::sort(tops.begin(), tops.end(), std::greater<int>());
    auto covers = [&](const QList<QRect> &list, int top) {
        const QRect place(margin, top, width, height);
        return std::any_of(list.begin(), list.end(), [&](const QRect &r) { return r.intersects(place); });
    };
    auto lowestWhere = [&](const std::function<bool(int)> &free) -> std::optional<int> {
        for (int top : std::as_const(tops))
            if (top >= margin && top <= lowest && free(top))
                return top;
        return std::nullopt;
    };
    std::optional<int> top =
        lowestWhere([&](int t) { return !covers(clear, t) && !covers(pressable, t) && !covers(fields, t); });
    if (!top)
        top = lowestWhere([&](int t) { return !covers(pressable, t) && !covers(fields, t); });
    if (!top)
        top = lowestWhere([&](int t) { return !covers(pressable, t); });
    if (!top)
        top = lowestWhere([&](int t) { return !covers(clear, t); });
    m_widget->setGeometry(QRect(margin, top.value_or(qMin(margin, lowest)), width, height));
    m_widget->raise();
}

void SnackBarHost::repositionLater()
{
    if (m_repositionQueued || !m_widget)
        return;
    m_repositionQueued = true;
    QMetaObject::invokeMethod(this, &SnackBarHost::reposition, Qt::QueuedConnection);
}

bool SnackBarHost::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_host) {
        switch (event->type()) {
        case QEvent::Resize:
            reposition();
            break;
        case QEvent::ChildAdded:
        case QEvent::ChildRemoved:
            repositionLater();  // a dialog or sheet opened or closed
            break;
        default:
            break;
        }
    } else if (m_widget && watched == m_widget) {
        if (event->type() == QEvent::MouseButtonRelease
            && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
            hideCurrent();
            return true;
        }
    } else if (watched->isWidgetType()) {
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Hide:
            repositionLater();  // a dialog or a kept-clear widget moved
            break;
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace quorvel
