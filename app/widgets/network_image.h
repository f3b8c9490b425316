#pragma once

#include <QImage>
#include <QPointer>
#include <QUrl>
#include <QWidget>
#include <functional>

namespace quorvel {

// An image from the network, drawn to fit (contain) or fill (cover) the
// widget. While it loads a placeholder paints; when it cannot be loaded the
// error painter (or nothing) paints instead.
class NetworkImage : public QWidget {
    Q_OBJECT
public:
    enum class Fit { Contain, Cover };
    enum class State { Empty, Loading, Loaded, Failed };
    Q_ENUM(State)

    using Painter = std::function<void(QPainter &, const QRect &)>;

    explicit NetworkImage(QWidget *parent = nullptr);

    void setUrl(const QString &url);
    QString url() const { return m_url; }
    void setFit(Fit fit);
    void setAlignment(Qt::Alignment alignment);
    // Clips the image to a circle (avatars) or a rounded rectangle.
    void setClipCircle(bool on);
    void setCornerRadius(int radius);
    void setPlaceholderPainter(Painter painter);
    void setErrorPainter(Painter painter);

    State state() const { return m_state; }
    QImage image() const { return m_image; }

signals:
    void stateChanged(quorvel::NetworkImage::State state);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void setState(State s);

    QString m_url;
    Fit m_fit = Fit::Contain;
    Qt::Alignment m_alignment = Qt::AlignCenter;
    bool m_circle = false;
    int m_radius = 0;
    Painter m_placeholder;
    Painter m_error;
    State m_state = State::Empty;
    QImage m_image;
    QPointer<QObject> m_pending;
    int m_generation = 0;
};

}  // namespace quorvel
