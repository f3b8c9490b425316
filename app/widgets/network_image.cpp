/*
 * Shows one remote picture and tracks its progress as a state. setUrl() starts a request at the
 * shared loader, whose callback stores the image and moves the state to Loaded or Failed;
 * setState() then schedules the repaint. paintEvent() chooses by that state between the image and
 * the painter callbacks.
 */
#include "app/widgets/network_image.h"

#include "app/widgets/network_image_loader.h"

#include <QNetworkReply>
#include <QPainter>
#include <QPainterPath>

namespace quorvel {

NetworkImage::NetworkImage(QWidget *parent) : QWidget(parent) {}

void NetworkImage::setUrl(const QString &url)
{
    // Setting the same URL again does nothing, even after a failure. The Empty check lets a first
    // call with an empty string through, which ends in Failed.
    if (url == m_url && m_state != State::Empty)
        return;
    m_url = url;
    m_image = QImage();
    if (auto *reply = qobject_cast<QNetworkReply *>(m_pending.data()))
        reply->abort();
    // Counted up before the blank-URL return too, so a queued result of the previous URL no longer
    // matches.
    const int generation = ++m_generation;
    if (url.trimmed().isEmpty()) {
        setState(State::Failed);
        return;
    }
    setState(State::Loading);
    QPointer<NetworkImage> self(this);
    // Twice the current size in device pixels, with a floor of 64 for a widget not yet laid out:
    // 200x100 at ratio 1.5 gives 600x300, 10x10 at ratio 1 gives 128x128.
    const QSize cap = QSize(qMax(width(), 64), qMax(height(), 64)) * 2 * devicePixelRatioF();
    m_pending = NetworkImageLoader::instance().load(QUrl(url), cap, [self, generation](const QImage &img) {
        // The loader outlives this widget, hence the guarded pointer.
        if (!self || self->m_generation != generation)
            return;
        self->m_image = img;
        self->setState(img.isNull() ? State::Failed : State::Loaded);
    });
}

void NetworkImage::setFit(Fit fit)
{
    m_fit = fit;
    update();
}

void NetworkImage::setAlignment(Qt::Alignment alignment)
{
    m_alignment = alignment;
    update();
}

void NetworkImage::setClipCircle(bool on)
{
    m_circle = on;
    update();
}

void NetworkImage::setCornerRadius(int radius)
{
    m_radius = radius;
    update();
}

void NetworkImage::setPlaceholderPainter(Painter painter)
{
    m_placeholder = std::move(painter);
    update();
}

void NetworkImage::setErrorPainter(Painter painter)
{
    m_error = std::move(painter);
    update();
}

void NetworkImage::setState(State s)
{
    m_state = s;
    update();
    emit stateChanged(s);
}

void NetworkImage::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRect r = rect();
    if (m_circle || m_radius > 0) {
        QPainterPath clip;
        if (m_circle)
            clip.addEllipse(r);
        else
            clip.addRoundedRect(r, m_radius, m_radius);
        p.setClipPath(clip);
    }
    switch (m_state) {
    case State::Loaded: {
        // Cover of a 200x100 image in a 100x100 widget stays 200x100, so x is -50 when centred, 0
        // left and -100 right. Contain gives 100x50 with y at 25.
        const QSize scaled = m_image.size().scaled(r.size(), m_fit == Fit::Cover ? Qt::KeepAspectRatioByExpanding : Qt::KeepAspectRatio);
        int x = (r.width() - scaled.width()) / 2;
        if (m_alignment & Qt::AlignLeft)
            x = 0;
        else if (m_alignment & Qt::AlignRight)
            x = r.width() - scaled.width();
        const int y = (r.height() - scaled.height()) / 2;
        p.drawImage(QRect(QPoint(x, y), scaled), m_image);
        break;
    }
    case State::Loading:
    case State::Empty:
        if (m_placeholder)
            m_placeholder(p, r);
        break;
    case State::Failed:
        if (m_error)
            m_error(p, r);
        break;
    }
}

}  // namespace quorvel
