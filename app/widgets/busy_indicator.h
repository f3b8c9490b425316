#pragma once

#include <QColor>
#include <QVariantAnimation>
#include <QWidget>

namespace quorvel {

// A circular progress indicator: an arc that turns while shown (a still arc
// when animations are off).
class BusyIndicator : public QWidget {
    Q_OBJECT
public:
    explicit BusyIndicator(QWidget *parent = nullptr, int diameter = 36, int stroke = 4);
    void setColor(const QColor &c);

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QVariantAnimation m_animation;
    QColor m_color = Qt::black;
    int m_stroke;
    double m_angle = 0;
};

}  // namespace quorvel
