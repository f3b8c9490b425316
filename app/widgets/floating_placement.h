#pragma once

#include <QObject>
#include <QPointer>

class QWidget;

namespace quorvel {

// Keeps a floating widget (a round add button, a remove badge) at a fixed
// distance from one corner of a reference widget, however that widget is
// resized, shown or moved, and above its siblings.
class FloatingPlacement : public QObject {
    Q_OBJECT
public:
    // Pins `floating` with `right` (or left) and `bottom` (or top) pixels of
    // room to `corner` of `reference` (the floating widget's parent when
    // null). The placement lives as long as `floating`.
    static FloatingPlacement *pin(QWidget *floating, Qt::Corner corner, int horizontal, int vertical,
                                  QWidget *reference = nullptr);

    // Changes the distances (for example the room kept for a bottom bar).
    void setDistances(int horizontal, int vertical);
    void place();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    FloatingPlacement(QWidget *floating, QWidget *reference, Qt::Corner corner, int horizontal, int vertical);

    QPointer<QWidget> m_floating;
    QPointer<QWidget> m_reference;
    Qt::Corner m_corner;
    int m_horizontal;
    int m_vertical;
};

}  // namespace quorvel
