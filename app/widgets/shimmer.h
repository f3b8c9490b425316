#pragma once

#include <QColor>
#include <QVariantAnimation>
#include <QWidget>

namespace quorvel {

// A loading placeholder: a rounded block with a light band sweeping across
// it. Static when animations are off.
class Shimmer : public QWidget {
    Q_OBJECT
public:
    explicit Shimmer(QWidget *parent = nullptr);

    void setColors(const QColor &base, const QColor &highlight);
    void setCornerRadius(int radius);
    bool isRunning() const { return m_animation.state() == QAbstractAnimation::Running; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QVariantAnimation m_animation;
    QColor m_base;
    QColor m_highlight;
    int m_radius = 8;
    double m_phase = 0.0;
};

}  // namespace quorvel
