#pragma once

#include <QColor>
#include <QGradient>
#include <QMargins>
#include <QWidget>
#include <functional>
#include <optional>

namespace quorvel {

// A translucent panel with rounded corners and a thin border that holds one
// content widget inside its padding. Widgets cannot blur what lies behind
// them, so the frosted look is a translucent fill (`blur` is kept for the
// callers and only makes the fill a little denser).
class GlassContainer : public QWidget {
    Q_OBJECT
public:
    explicit GlassContainer(QWidget *content = nullptr, QWidget *parent = nullptr);

    void setContent(QWidget *content);
    QWidget *content() const { return m_content; }
    void setCornerRadius(int radius);
    void setBlur(double blur);
    void setBorderColor(const QColor &color);
    void setGradient(const std::optional<QLinearGradient> &gradient);
    void setPadding(const QMargins &padding);
    void setTapAction(std::function<void()> action);
    int cornerRadius() const { return m_radius; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    bool insideModal() const;

    QWidget *m_content = nullptr;
    int m_radius = 16;
    double m_blur = 10;
    std::optional<QColor> m_border;
    std::optional<QLinearGradient> m_gradient;
    std::function<void()> m_tap;
};

}  // namespace quorvel
