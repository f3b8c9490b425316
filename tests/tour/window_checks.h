#pragma once

// What a user of the window can see and reach, judged on the widgets of one
// layer (the window, or the dialog or sheet on top of it) and on the image
// the window drew. Each check returns one line per breach, empty when none.
#include <QColor>
#include <QImage>
#include <QRect>
#include <QSize>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <optional>

namespace quorvel::test {

// WCAG contrast ratio of two opaque colours (1 to 21).
double contrastRatio(const QColor &a, const QColor &b);
// The colour most of the pixels of `area` show (close shades counted
// together), sampled on a ring just inside its edge, where text seldom lies.
QColor backgroundIn(const QImage &image, const QRect &area);

// The part of `widget` its ancestors leave on screen, in window coordinates.
QRect shownRect(const QWidget *widget);
// "QPushButton#name "text" 10,20 80x30", to name a widget in a breach.
QString describe(const QWidget *widget);

class WindowChecks {
public:
    // `layer`: the widgets to judge (the window, or an overlay's content);
    // `image`: the window as drawn now.
    WindowChecks(QWidget *window, QWidget *layer, QImage image);

    // Every visible text against the pixels behind it: at least 3:1.
    QStringList readability() const;
    // Every enabled button, field and tab: inside the window and the widget
    // found under its own centre.
    QStringList reachability() const;
    // Every text shown whole (not cut or crushed) and no control drawn over
    // the middle of another.
    QStringList wholeEntries() const;
    // No message (a snack bar, an error line under a field) drawn over any
    // part of an enabled button of the layer.
    QStringList messagesClear() const;

    QStringList all() const;

    // Every text and control shown in full: no button squeezed below the
    // height it asks for, none cut off by the edge of a widget it lies in.
    // One scrolled partly out of a scroll area's view is
    // cut only with `evenScrolled` (a dialog that must show all its entries
    // at once).
    QStringList cutEntries(bool evenScrolled) const;

    // Whether a widget is one a user operates (button, field, tab, slider...).
    static bool isControl(const QWidget *widget);

private:
    QList<QWidget *> shownWidgets() const;
    // Whether `w` lies inside another control of the layer.
    bool partOfControl(const QWidget *w) const;

    QWidget *m_window;
    QWidget *m_layer;
    QImage m_image;
};

// The size a dialog or sheet must have in a window of a given size: its
// width (0: any), and the bounds of its height (maxHeight 0: no bound).
struct ExpectedSize {
    int width = 0;
    int minHeight = 0;
    int maxHeight = 0;
};
using SizeRule = std::function<ExpectedSize(QSize window)>;
// Compares the overlay content `panel` with the rule (a few pixels of frame
// allowed) and checks that it is centred across the window.
QStringList dialogSize(const QWidget *window, const QWidget *panel, const SizeRule &rule);

}  // namespace quorvel::test
