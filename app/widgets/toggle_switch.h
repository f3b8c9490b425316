#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QVariantAnimation>

namespace quorvel {

// An on/off switch: a rounded track with a round knob that slides over
// 200 ms (at once when animations are off). Toggles on click and Space.
class ToggleSwitch : public QAbstractButton {
    Q_OBJECT
public:
    explicit ToggleSwitch(QWidget *parent = nullptr);

    // The track's colour when on (the primary colour unless set).
    void setActiveColor(const QColor &c);
    // The track's colour when off (the tertiary text colour unless set): a
    // switch between two choices, neither of them "off", colours both.
    void setInactiveColor(const QColor &c);
    // The track's colour at the knob's present position.
    QColor trackColor() const;
    QSize sizeHint() const override;
    // The knob's position, 0 (off) to 1 (on).
    double knobPosition() const { return m_position; }

protected:
    void paintEvent(QPaintEvent *event) override;
    // Runs on every change of the checked state, also one made under a
    // QSignalBlocker, so the knob always shows the state the switch holds.
    void checkStateSet() override;
    void nextCheckState() override;

private:
    void animateTo(bool on);

    QVariantAnimation m_animation;
    QColor m_active;
    QColor m_inactive;
    double m_position = 0.0;
};

}  // namespace quorvel
