/*
 * Turns a picked file into one that can be uploaded. The whole picture is decoded first, which
 * proves it readable and gives its real size; one within the bounds is sent as the original file,
 * and a larger one is scaled and written to a temporary folder shared by all calls.
 */
#include "app/api/picked_image.h"

#include "app/utils/app_exception.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QTemporaryDir>
#include <QUuid>

#include <memory>

namespace quorvel {

namespace {

// The folder of scaled copies, removed when the application ends.
const QTemporaryDir &scaledCopies()
{
    // Made on the first call, so no folder appears while every picture fits the bounds.
    static const auto dir = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/quorvel-picked-XXXXXX"));
    return *dir;
}

AppException notAPicture(const QString &path, const QString &why)
{
    return AppException(QStringLiteral("\"%1\" is not a picture that can be read (%2)").arg(QFileInfo(path).fileName(), why));
}

}  // namespace

QString PickedImage::prepare(const QString &path)
{
    QImageReader reader(path);
    // Must be set before read(): the size checked below is then the upright one, so a portrait
    // photo is measured against the height limit as it will be seen.
    reader.setAutoTransform(true);  // the way the camera held it
    // The content decides, so a PNG named .jpg is still read.
    reader.setDecideFormatFromContent(true);
    const QImage image = reader.read();
    if (image.isNull())
        throw notAPicture(path, reader.errorString());
    if (image.width() <= kMaxWidth && image.height() <= kMaxHeight)
        return path;

    // The tighter bound wins: 4000 by 3000 becomes 1440 by 1080, not 1920 by 1440.
    const QImage scaled = image.scaled(QSize(kMaxWidth, kMaxHeight), Qt::KeepAspectRatio, Qt::SmoothTransformation);
    const QTemporaryDir &dir = scaledCopies();
    if (!dir.isValid())
        throw AppException(QStringLiteral("Cannot scale \"%1\": %2").arg(QFileInfo(path).fileName(), dir.errorString()));
    // JPEG cannot store transparency, so such pictures are written as PNG.
    const bool keepTransparency = scaled.hasAlphaChannel();
    const QString stem = QFileInfo(path).completeBaseName();
    // The eight random hex digits keep pictures of the same name from different folders from
    // overwriting each other.
    const QString copy = dir.filePath(QStringLiteral("%1-%2.%3")
                                          .arg(stem.isEmpty() ? QStringLiteral("picture") : stem,
                                               QUuid::createUuid().toString(QUuid::Id128).left(8),
                                               keepTransparency ? QStringLiteral("png") : QStringLiteral("jpg")));
    QImageWriter writer(copy, keepTransparency ? "png" : "jpeg");
    writer.setQuality(kQuality);
    if (!writer.write(scaled)) {
        // Removes whatever a failed write left behind.
        QFile::remove(copy);
        throw AppException(QStringLiteral("Cannot scale \"%1\": %2").arg(QFileInfo(path).fileName(), writer.errorString()));
    }
    return copy;
}

}  // namespace quorvel
