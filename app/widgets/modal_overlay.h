#pragma once

#include <QColor>
#include <QPointer>
#include <QVariant>
#include <QWidget>
#include <functional>

namespace quorvel {

// A modal layer over a host window: a scrim with one content widget in the
// middle (dialogs) or at the bottom edge (bottom sheets). Input below it is
// blocked. The layer closes with a result through close(); a click on the
// scrim or Esc close it without a result (a null QVariant) only where its
// options allow.
class ModalOverlay : public QWidget {
    Q_OBJECT
public:
    enum class Placement { Center, Bottom };
    struct Options {
        bool barrierDismissible = true;  // a click outside the content closes it
        bool escapeDismissible = true;   // Esc closes it
        Placement placement = Placement::Center;
        QColor scrim = QColor(0, 0, 0, 138);
        int maxContentWidth = 520;       // centred content only
        // Width of centred content as a share of the window's width, given
        // that width (for example 0.9, or 0.55 from 1400 px). Unset: the
        // content's size hint, within maxContentWidth.
        std::function<double(int windowWidth)> widthShare;
        // Most of the window's height the content may take (0: the window
        // less a 16 px inset above and below), and the least it takes.
        double maxHeightShare = 0.0;
        int minContentHeight = 0;
        // A scroll area asks for at most 24 lines of height whatever it
        // holds; with this set, the content is as tall as what its scroll
        // areas hold (within the limits above), so that a short page shows
        // whole and only a long one scrolls.
        bool fitScrolledContent = false;
    };

    // A size rule of a fixed share of the window's width.
    static std::function<double(int)> fixedShare(double share)
    {
        return [share](int) { return share; };
    }

    // Shows `content` over the window of `anchor` (the navigator when there is
    // one, else the top-level window). The overlay deletes itself when closed.
    static ModalOverlay *open(QWidget *anchor, QWidget *content, const Options &options,
                              std::function<void(const QVariant &)> onClosed = {});

    QWidget *content() const { return m_content; }
    bool isClosed() const { return m_closed; }
    const Options &options() const { return m_options; }

    // Every overlay currently open above `host`, bottom first.
    static QList<ModalOverlay *> openOverlays(const QWidget *host);

public slots:
    void close(const QVariant &result = QVariant());

signals:
    void closed(const QVariant &result);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

public:
    // Places the content again by the rules of the options (done by itself
    // when the window is resized or the content's layout changes).
    void layoutContent();

private:
    ModalOverlay(QWidget *host, QWidget *content, const Options &options);

    QPointer<QWidget> m_content;
    Options m_options;
    QRect contentRect() const;
    void giveFocusBack();
    QPointer<QWidget> m_focusBefore;
    int wantedHeight(int width) const;

    bool m_closed = false;
    bool m_layingOut = false;
    bool m_sliding = false;
};

}  // namespace quorvel
