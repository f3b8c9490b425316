#pragma once

#include <QVariantAnimation>
#include <QWidget>

class QLabel;

namespace quorvel {

class BillItemCard;
class SwipeDetector;

// Wraps a bill line of the continued order on narrow windows: dragged to the
// left (at most 80 px) it shows a red "Cancel" band under it; released beyond
// 40 px it asks to cancel the line. It always springs back.
class SwipeableBillItemCard : public QWidget {
    Q_OBJECT
public:
    SwipeableBillItemCard(BillItemCard *card, QWidget *parent = nullptr);

    BillItemCard *card() const { return m_card; }
    double offset() const { return m_offset; }
    bool isBandVisible() const;
    // The drag steps, as the swipe detector reports them (for tests).
    void dragTo(int dx);
    void release();

    QSize sizeHint() const override;

signals:
    void cancelRequested();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void setOffset(double offset);

    BillItemCard *m_card = nullptr;
    QWidget *m_band = nullptr;
    SwipeDetector *m_swipe = nullptr;
    QVariantAnimation m_springBack;
    double m_offset = 0;
};

}  // namespace quorvel
