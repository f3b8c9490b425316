/*
 * Fetches a logo over the network and turns it into an image, checking the address, the transfer,
 * the status and the body size before decode() looks at the pixels. A caller sees only an image or
 * nullopt; the reason for a failure goes to the log through fail().
 */
#include "app/services/organization_logo_loader.h"

#include "app/utils/log.h"

#include <QBuffer>
#include <QImageReader>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QUrl>
#include <QCoro/QCoroNetworkReply>

namespace quorvel {

namespace {
void fail(const QString &why)
{
    log::error(QStringLiteral("Error loading logo: ") + why);
}
}  // namespace

std::optional<QImage> OrganizationLogoLoader::decode(const QByteArray &body)
{
    QBuffer buffer;
    buffer.setData(body);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // Taken before any pixels are decoded, so an oversized image is refused without allocating it.
    // A format that can't tell its size in advance gives an invalid size and goes straight to the
    // read.
    const QSize size = reader.size();
    if (size.isValid() && qint64(size.width()) * size.height() > kMaxPixels) {
        fail(QStringLiteral("image of %1x%2 pixels is too large").arg(size.width()).arg(size.height()));
        return std::nullopt;
    }
    QImage image;
    if (!reader.read(&image) || image.isNull()) {
        fail(QStringLiteral("cannot decode the image: ") + reader.errorString());
        return std::nullopt;
    }
    // Between 1 and 40 million pixels the image is still used, with a warning.
    if (qint64(image.width()) * image.height() > 1'000'000)
        log::warning(QStringLiteral("Logo image is large: %1x%2 pixels").arg(image.width()).arg(image.height()));
    return image;
}

// The address is taken by value because the coroutine outlives the caller's expression; the
// network manager is a reference and must live until the task ends.
QCoro::Task<std::optional<QImage>> OrganizationLogoLoader::load(QNetworkAccessManager &network, QString address)
{
    // A blank address means there is no logo, so nothing is logged.
    if (address.trimmed().isEmpty())
        co_return std::nullopt;
    const QUrl url(address.trimmed());
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")) || url.host().isEmpty()) {
        fail(QStringLiteral("only http and https addresses are fetched"));
        co_return std::nullopt;
    }
    QNetworkRequest request(url);
    request.setTransferTimeout(kTimeoutMs);
    // Redirects are followed, but not from https to http.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    // The reply can be destroyed during the wait, for instance together with its manager; the
    // pointer then turns null and is checked afterwards.
    QPointer<QNetworkReply> reply = network.get(request);
    // Refuse an over-long body as soon as it is announced or received.
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [r = reply.data()](qint64 received, qint64 total) {
        // The total is -1 while the length is unknown, so the received count has to be checked as
        // well.
        if (received > kMaxBodyBytes || total > kMaxBodyBytes)
            r->abort();
    });
    co_await qCoro(reply.data()).waitForFinished();
    if (!reply) {
        fail(QStringLiteral("request was cancelled"));
        co_return std::nullopt;
    }
    // Deletion waits for the event loop, and nothing below suspends, so the reply can still be
    // read here.
    reply->deleteLater();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // Qt also reports an error for statuses such as 404. The transport message is used only when
    // no status arrived; otherwise the status itself is logged below.
    if (reply->error() != QNetworkReply::NoError && status == 0) {
        fail(reply->errorString());
        co_return std::nullopt;
    }
    if (status != 200) {
        fail(QStringLiteral("HTTP status %1").arg(status));
        co_return std::nullopt;
    }
    const QByteArray body = reply->readAll();
    if (body.size() > kMaxBodyBytes) {
        fail(QStringLiteral("image of %1 bytes is too large").arg(body.size()));
        co_return std::nullopt;
    }
    if (body.size() > 5 * 1024 * 1024)
        log::warning(QStringLiteral("Logo image is large: %1 bytes").arg(body.size()));
    co_return decode(body);
}

}  // namespace quorvel
