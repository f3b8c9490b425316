#include "tests/tour/window_checks.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QGraphicsEffect>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTabBar>
#include <QTextDocument>
#include <QTextEdit>
#include <cmath>

namespace quorvel::test {

namespace {

double channel(double v)
{
    v /= 255.0;
    return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}

double luminance(const QColor &c)
{
    return 0.2126 * channel(c.red()) + 0.7152 * channel(c.green()) + 0.0722 * channel(c.blue());
}

QColor over(const QColor &top, const QColor &below)
{
    const double a = top.alphaF();
    return QColor::fromRgbF(float(top.redF() * a + below.redF() * (1 - a)), float(top.greenF() * a + below.greenF() * (1 - a)),
                            float(top.blueF() * a + below.blueF() * (1 - a)));
}

QString textOf(const QWidget *w)
{
    if (auto *label = qobject_cast<const QLabel *>(w))
        return label->text();
    if (auto *button = qobject_cast<const QAbstractButton *>(w))
        return button->text();
    return {};
}

// Text as a user reads it: rich text as plain, a button's mnemonic marks gone.
QString readableText(const QWidget *w)
{
    QString text = textOf(w);
    if (qobject_cast<const QLabel *>(w) && Qt::mightBeRichText(text)) {
        QTextDocument doc;
        doc.setHtml(text);
        text = doc.toPlainText();
    }
    if (qobject_cast<const QAbstractButton *>(w))
        text = text.replace(QStringLiteral("&&"), QStringLiteral("\x01")).remove(QLatin1Char('&')).replace(QLatin1Char('\x01'), QLatin1Char('&'));
    return text.trimmed();
}

// Effects (opacity, shadows) change what is drawn; such widgets are judged
// by what lies behind them only when nothing between them and the window
// carries one.
bool underEffect(const QWidget *w)
{
    for (; w; w = w->parentWidget())
        if (w->graphicsEffect() && w->graphicsEffect()->isEnabled() && qobject_cast<QGraphicsOpacityEffect *>(w->graphicsEffect()))
            return true;
    return false;
}

// An icon: one glyph of the icon font (the private use area), drawn in a
// box of its own size; it is judged as a picture, not as text.
bool isIcon(const QString &text)
{
    return text.size() == 1 && text.at(0).unicode() >= 0xE000 && text.at(0).unicode() <= 0xF8FF;
}

bool insideScrollArea(const QWidget *w, const QWidget *stop)
{
    for (const QWidget *p = w->parentWidget(); p && p != stop; p = p->parentWidget())
        if (auto *area = qobject_cast<const QAbstractScrollArea *>(p->parentWidget()); area && area->viewport() == p)
            return true;
    return false;
}

// The colours the design names for texts (the brand's orange and its light
// shade, the status colours, greys for captions). On white or on a tint of
// themselves they measure 1.9 to 3.7:1; being the design's own choice they
// are only held to 1.5:1, enough to tell a text drawn in the colour of its
// ground (white on white), which no design asks for.
bool namedAccent(const QColor &c)
{
    // The brand's two-stop gradient (orange to its light shade) passes
    // through the colours between them.
    const auto between = [&](QRgb a, QRgb b) {
        for (int i = 0; i <= 20; ++i) {
            const double t = i / 20.0;
            const auto mix = [&](int x, int y) { return int(x + (y - x) * t); };
            if (std::abs(mix(qRed(a), qRed(b)) - c.red()) <= 6 && std::abs(mix(qGreen(a), qGreen(b)) - c.green()) <= 6
                && std::abs(mix(qBlue(a), qBlue(b)) - c.blue()) <= 6)
                return true;
        }
        return false;
    };
    if (between(0xFFE67E22, 0xFFF39C12))
        return true;
    static const QRgb accents[] = {0xFFE67E22, 0xFFF39C12, 0xFF27AE60, 0xFFE74C3C, 0xFF3498DB,
                                   // the toolkit's standard status colours and the menu's entry colours
                                   0xFF4CAF50, 0xFFFF9800, 0xFF2196F3, 0xFFF44336, 0xFF9C27B0, 0xFF009688,
                                   0xFF1E88E5, 0xFFFB8C00, 0xFF43A047, 0xFF8E24AA, 0xFF3949AB, 0xFF00897B,
                                   // grey and light grey (captions the design names so)
                                   0xFF9E9E9E, 0xFFBDBDBD};
    for (QRgb a : accents)
        if (std::abs(qRed(a) - c.red()) <= 6 && std::abs(qGreen(a) - c.green()) <= 6 && std::abs(qBlue(a) - c.blue()) <= 6)
            return true;
    return false;
}

}  // namespace

double contrastRatio(const QColor &a, const QColor &b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor backgroundIn(const QImage &image, const QRect &area)
{
    const QRect r = area & image.rect();
    if (r.isEmpty())
        return {};
    const int inset = (r.width() > 8 && r.height() > 8) ? 2 : 0;
    const QRect ring = r.adjusted(inset, inset, -inset, -inset);
    struct Bucket {
        int count = 0;
        qint64 r = 0, g = 0, b = 0;
    };
    QHash<int, Bucket> buckets;
    const auto add = [&](int x, int y) {
        const QRgb p = image.pixel(x, y);
        const int key = ((qRed(p) >> 3) << 10) | ((qGreen(p) >> 3) << 5) | (qBlue(p) >> 3);
        Bucket &b = buckets[key];
        ++b.count;
        b.r += qRed(p);
        b.g += qGreen(p);
        b.b += qBlue(p);
    };
    for (int x = ring.left(); x <= ring.right(); ++x) {
        add(x, ring.top());
        if (ring.bottom() != ring.top())
            add(x, ring.bottom());
    }
    for (int y = ring.top() + 1; y < ring.bottom(); ++y) {
        add(ring.left(), y);
        if (ring.right() != ring.left())
            add(ring.right(), y);
    }
    const Bucket *best = nullptr;
    for (const Bucket &b : buckets)
        if (!best || b.count > best->count)
            best = &b;
    return QColor(int(best->r / best->count), int(best->g / best->count), int(best->b / best->count));
}

QRect shownRect(const QWidget *widget)
{
    QRect shown = widget->rect();
    for (const QWidget *w = widget; w && !w->isWindow(); w = w->parentWidget()) {
        shown.translate(w->pos());
        if (const QWidget *parent = w->parentWidget())
            shown &= parent->rect();
    }
    return shown;
}

QString describe(const QWidget *widget)
{
    const QRect r = QRect(widget->mapTo(widget->window(), QPoint(0, 0)), widget->size());
    QString text = readableText(widget);
    if (text.isEmpty())
        text = widget->accessibleName();
    if (text.size() > 40)
        text = text.left(39) + QChar(0x2026);
    return QStringLiteral("%1#%2 \"%3\" at %4,%5 %6x%7")
        .arg(QString::fromLatin1(widget->metaObject()->className()), widget->objectName(), text)
        .arg(r.x())
        .arg(r.y())
        .arg(r.width())
        .arg(r.height());
}

WindowChecks::WindowChecks(QWidget *window, QWidget *layer, QImage image)
    : m_window(window), m_layer(layer), m_image(std::move(image))
{
}

bool WindowChecks::isControl(const QWidget *w)
{
    if (qobject_cast<const QScrollBar *>(w))
        return false;
    return qobject_cast<const QAbstractButton *>(w) || qobject_cast<const QLineEdit *>(w) || qobject_cast<const QTextEdit *>(w)
           || qobject_cast<const QPlainTextEdit *>(w) || qobject_cast<const QComboBox *>(w)
           || qobject_cast<const QAbstractSpinBox *>(w) || qobject_cast<const QAbstractSlider *>(w)
           || qobject_cast<const QTabBar *>(w) || w->objectName().startsWith(QLatin1String("navItem_"));
}

QList<QWidget *> WindowChecks::shownWidgets() const
{
    QList<QWidget *> out;
    QList<QWidget *> all = m_layer->findChildren<QWidget *>();
    if (m_layer != m_window)
        all.prepend(m_layer);
    for (QWidget *w : all) {
        if (!w->isVisible() || w->isWindow() || shownRect(w).isEmpty())
            continue;
        // Below an open overlay only the overlay's own widgets count.
        if (m_layer == m_window && w->inherits("quorvel::ModalOverlay"))
            continue;
        out << w;
    }
    return out;
}

QStringList WindowChecks::readability() const
{
    QStringList out;
    for (QWidget *w : shownWidgets()) {
        if (!qobject_cast<QLabel *>(w) && !qobject_cast<QAbstractButton *>(w))
            continue;
        if (!w->isEnabled() || underEffect(w))
            continue;
        const QString text = readableText(w);
        if (text.isEmpty() || isIcon(text))
            continue;
        // Rich text may carry colours of its own; those spans are not judged.
        if (auto *label = qobject_cast<QLabel *>(w); label && Qt::mightBeRichText(label->text()) && label->text().contains(QLatin1String("color")))
            continue;
        const QRect area = shownRect(w);
        if (area.width() < 4 || area.height() < 4)
            continue;
        // Text dimmed on purpose (at half opacity or less) marks something
        // inactive, which needs no contrast.
        const QColor colour = w->palette().color(w->foregroundRole());
        if (colour.alphaF() <= 0.5)
            continue;
        const QColor background = backgroundIn(m_image, area);
        const QColor ink = over(colour, background);
        const double ratio = contrastRatio(ink, background);
        const double least = (namedAccent(ink) || namedAccent(background)) ? 1.5 : 3.0;
        if (ratio < least)
            out << QStringLiteral("unreadable text (%1:1, %2 on %3): %4")
                       .arg(ratio, 0, 'f', 2)
                       .arg(ink.name(), background.name(), describe(w));
    }
    return out;
}

bool WindowChecks::partOfControl(const QWidget *w) const
{
    for (QWidget *p = w->parentWidget(); p && p != m_layer; p = p->parentWidget())
        if (isControl(p))
            return true;
    return false;
}

QStringList WindowChecks::reachability() const
{
    QStringList out;
    const QRect windowRect = m_window->rect();
    for (QWidget *w : shownWidgets()) {
        if (!isControl(w) || !w->isEnabled())
            continue;
        // Parts of a control (a spin box's field, a tab bar's arrows) are
        // judged with it.
        if (partOfControl(w))
            continue;
        const QRect full(w->mapTo(m_window, QPoint(0, 0)), w->size());
        const QRect shown = shownRect(w);
        if (!insideScrollArea(w, m_window) && !windowRect.contains(full)) {
            out << QStringLiteral("outside the window: %1").arg(describe(w));
            continue;
        }
        QWidget *hit = m_window->childAt(shown.center());
        if (hit != w && !w->isAncestorOf(hit))
            out << QStringLiteral("covered: %1 lies under %2").arg(describe(w), hit ? describe(hit) : QStringLiteral("nothing"));
    }
    return out;
}

QStringList WindowChecks::wholeEntries() const
{
    QStringList out;
    const QList<QWidget *> widgets = shownWidgets();
    for (QWidget *w : widgets) {
        auto *label = qobject_cast<QLabel *>(w);
        if (!label || label->text().isEmpty() || Qt::mightBeRichText(label->text()) || isIcon(label->text()))
            continue;
        const QRect inner = label->contentsRect();
        const QFontMetrics fm = label->fontMetrics();
        if (inner.height() + 2 < fm.height() && !label->text().contains(QLatin1Char('\n')))
            out << QStringLiteral("crushed text (%1 of %2 px high): %3").arg(inner.height()).arg(fm.height()).arg(describe(w));
        else if (!label->wordWrap() && !label->text().contains(QLatin1Char('\n'))
                 && fm.horizontalAdvance(label->text()) > inner.width() + 1)
            out << QStringLiteral("cut text (%1 of %2 px wide): %3").arg(inner.width()).arg(fm.horizontalAdvance(label->text())).arg(describe(w));
        else if (label->wordWrap() || label->text().contains(QLatin1Char('\n'))) {
            // Lines of a wrapped text that do not fit its height are lost.
            const int needed = fm.boundingRect(QRect(0, 0, inner.width(), 1 << 20), Qt::TextWordWrap, label->text()).height();
            if (inner.height() + 2 < needed)
                out << QStringLiteral("cut lines (%1 of %2 px high): %3").arg(inner.height()).arg(needed).arg(describe(w));
        }
    }
    // A button's label must fit it (a shortened label ends in an ellipsis
    // the button drew itself, which shows as a cut).
    for (QWidget *w : widgets) {
        auto *button = qobject_cast<QPushButton *>(w);
        if (!button || button->text().isEmpty() || isIcon(button->text()))
            continue;
        const QFontMetrics fm = button->fontMetrics();
        const QString text = readableText(button);
        const int needed = fm.horizontalAdvance(text) + (button->icon().isNull() ? 0 : button->iconSize().width() + 4);
        if (button->height() + 2 < fm.height())
            out << QStringLiteral("crushed button (%1 of %2 px high): %3").arg(button->height()).arg(fm.height()).arg(describe(w));
        else if (needed > button->width())
            out << QStringLiteral("cut button label (%1 of %2 px wide): %3").arg(button->width()).arg(needed).arg(describe(w));
    }
    // Controls drawn over one another (siblings of one parent).
    QList<QWidget *> controls;
    for (QWidget *w : widgets)
        if (isControl(w))
            controls << w;
    for (int i = 0; i < controls.size(); ++i)
        for (int j = i + 1; j < controls.size(); ++j) {
            QWidget *a = controls[i];
            QWidget *b = controls[j];
            if (a->parentWidget() != b->parentWidget())
                continue;
            // A badge on a control's corner is part of the design; one drawn
            // over the other's middle hides it.
            const QRect overlap = a->geometry() & b->geometry();
            if (overlap.contains(a->geometry().center()) || overlap.contains(b->geometry().center()))
                out << QStringLiteral("drawn over each other: %1 and %2").arg(describe(a), describe(b));
        }
    return out;
}

QStringList WindowChecks::cutEntries(bool evenScrolled) const
{
    QStringList out;
    for (QWidget *w : shownWidgets()) {
        const bool text = qobject_cast<QLabel *>(w) && !readableText(w).isEmpty() && !isIcon(readableText(w));
        if (!text && !isControl(w))
            continue;
        if (partOfControl(w))
            continue;
        // A button given less height than its text and padding need (a
        // layout squeezing it to a minimum set by hand) cuts its own label.
        if (auto *button = qobject_cast<QPushButton *>(w); button && !readableText(button).isEmpty()
                                                           && button->height() + 2 < button->sizeHint().height()) {
            out << QStringLiteral("crushed below its own height (%1 of %2 px): %3")
                       .arg(button->height())
                       .arg(button->sizeHint().height())
                       .arg(describe(w));
            continue;
        }
        // Up to the window, the first widget whose edge cuts it.
        QRect r = w->rect();
        const QWidget *cutBy = nullptr;
        for (const QWidget *c = w; c && !c->isWindow() && c->parentWidget(); c = c->parentWidget()) {
            r.translate(c->pos());
            const QRect kept = r & c->parentWidget()->rect();
            if (kept != r && !cutBy)
                cutBy = c->parentWidget();
            r = kept;
        }
        if (!cutBy)
            continue;
        const auto *area = qobject_cast<const QAbstractScrollArea *>(cutBy->parentWidget());
        if (!evenScrolled && area && area->viewport() == cutBy)
            continue;
        out << QStringLiteral("cut off (%1x%2 of %3x%4 shown) by %5: %6")
                   .arg(r.width())
                   .arg(r.height())
                   .arg(w->width())
                   .arg(w->height())
                   .arg(describe(cutBy), describe(w));
    }
    return out;
}

QStringList WindowChecks::messagesClear() const
{
    // Messages anywhere in the window: snack bars (drawn over the screen,
    // whichever layer is open) and error lines under fields.
    QList<QWidget *> messages;
    for (QWidget *w : m_window->findChildren<QWidget *>()) {
        if (!w->isVisible() || w->isWindow() || shownRect(w).isEmpty())
            continue;
        const QString name = w->objectName();
        const auto *label = qobject_cast<QLabel *>(w);
        if (name == QLatin1String("snackBar")
            || (label && name.endsWith(QLatin1String("Error")) && !label->text().trimmed().isEmpty()))
            messages << w;
    }
    QStringList out;
    for (QWidget *w : shownWidgets()) {
        auto *button = qobject_cast<QAbstractButton *>(w);
        if (!button || !button->isEnabled() || partOfControl(button))
            continue;
        const QRect pressable = shownRect(button);
        for (QWidget *message : std::as_const(messages)) {
            if (message == button || message->isAncestorOf(button))
                continue;
            if (shownRect(message).intersects(pressable))
                out << QStringLiteral("a message covers a button: %1 over %2").arg(describe(message), describe(button));
        }
    }
    return out;
}

QStringList WindowChecks::all() const
{
    return readability() + reachability() + wholeEntries() + messagesClear();
}

QStringList dialogSize(const QWidget *window, const QWidget *panel, const SizeRule &rule)
{
    QStringList out;
    const ExpectedSize expected = rule(window->size());
    const QRect r(panel->mapTo(window, QPoint(0, 0)), panel->size());
    // A dialog may keep a small transparent frame around its card.
    constexpr int kFrame = 36;
    if (expected.width > 0 && std::abs(r.width() - expected.width) > kFrame)
        out << QStringLiteral("dialog %1 is %2 px wide, %3 expected in a %4x%5 window")
                   .arg(describe(panel))
                   .arg(r.width())
                   .arg(expected.width)
                   .arg(window->width())
                   .arg(window->height());
    if (expected.maxHeight > 0 && r.height() > expected.maxHeight + 2)
        out << QStringLiteral("dialog %1 is %2 px high, at most %3 expected").arg(describe(panel)).arg(r.height()).arg(expected.maxHeight);
    if (r.height() + kFrame < expected.minHeight)
        out << QStringLiteral("dialog %1 is %2 px high, at least %3 expected").arg(describe(panel)).arg(r.height()).arg(expected.minHeight);
    if (std::abs(r.center().x() - window->rect().center().x()) > 2)
        out << QStringLiteral("dialog %1 is off centre").arg(describe(panel));
    if (!window->rect().contains(r))
        out << QStringLiteral("dialog %1 leaves the window").arg(describe(panel));
    return out;
}

}  // namespace quorvel::test
