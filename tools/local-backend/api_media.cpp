// Uploads: single images (product photos, receipts, logos) and menu photos.
#include "backend_api.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QUuid>

namespace quorvel::backend {

namespace {

constexpr qsizetype kMaxUpload = 20 * 1024 * 1024;

// The kind of picture a file's first bytes announce, as the extension it is
// stored under; empty when they announce none of the pictures taken.
QString pictureExtension(const QByteArray &d)
{
    if (d.startsWith("\xFF\xD8\xFF")) return QStringLiteral("jpg");
    if (d.startsWith(QByteArrayView("\x89PNG\r\n\x1A\n", 8))) return QStringLiteral("png");
    if (d.startsWith("GIF87a") || d.startsWith("GIF89a")) return QStringLiteral("gif");
    if (d.size() >= 12 && d.startsWith("RIFF") && d.mid(8, 4) == "WEBP") return QStringLiteral("webp");
    if (d.startsWith("BM")) return QStringLiteral("bmp");
    if (d.startsWith(QByteArrayView("II*\0", 4)) || d.startsWith(QByteArrayView("MM\0*", 4))) return QStringLiteral("tif");
    return {};
}

// The 400 for a file that is not a picture, naming it.
ApiReply notAPicture(const char *field, const MultipartPart &part)
{
    const QString name = part.fileName.isEmpty() ? QStringLiteral("The file") : QStringLiteral("\"%1\"").arg(part.fileName);
    return ApiReply::fieldError(field, QStringLiteral("%1 is not a picture (JPEG, PNG, GIF, WebP, BMP or TIFF).").arg(name));
}

// A refused file: empty, too large or not a picture.
std::optional<ApiReply> refusedFile(const char *field, const MultipartPart &part)
{
    if (part.data.isEmpty())
        return ApiReply::fieldError(field, QStringLiteral("\"%1\" is empty.").arg(part.fileName));
    if (part.data.size() > kMaxUpload) {
        ApiReply reply = ApiReply::detail(413, "File too large.");
        reply.body["detail"] = str(QStringLiteral("\"%1\" is too large: at most %2 MB a file.").arg(part.fileName).arg(kMaxUpload / (1024 * 1024)));
        return reply;
    }
    if (pictureExtension(part.data).isEmpty()) return notAPicture(field, part);
    return std::nullopt;
}

const ApiReply kNotStored =
    ApiReply::detail(503, "The server could not store this file, so nothing was saved. Please try again.");

}  // namespace

QString BackendApi::storeMedia(const MultipartPart &part)
{
    // The stored name never comes from the client: a fresh id and the
    // extension of the kind of picture it is. Written whole and synced before
    // it is named, or not at all.
    const QString name = QUuid::createUuid().toString(QUuid::WithoutBraces) + QLatin1Char('.') + pictureExtension(part.data);
    QSaveFile f(QDir(m_mediaDir).filePath(name));
    if (!f.open(QIODevice::WriteOnly) || f.write(part.data) != part.data.size() || !f.commit()) {
        std::printf("❌ Storage failure (media): %s\n", qPrintable(f.errorString()));
        return {};
    }
    return m_publicUrl + QStringLiteral("media/") + name;
}

ApiReply BackendApi::uploadImage(const ApiRequest &req, const Caller &)
{
    const MultipartPart *image = req.part(QStringLiteral("image"));
    if (!image || !image->isFile()) return ApiReply::fieldError("image", QStringLiteral("No file was submitted."));
    if (auto refused = refusedFile("image", *image)) return *refused;
    const QString url = storeMedia(*image);
    if (url.isEmpty()) return kNotStored;
    return ApiReply::json(201, Json{{"success", true}, {"message", "Image uploaded successfully"}, {"data", Json{{"url", str(url)}}},
                                    {"url", str(url)}});
}

ApiReply BackendApi::uploadMenuImages(const ApiRequest &req, const Caller &)
{
    std::vector<const MultipartPart *> images;
    for (const MultipartPart &p : req.parts)
        if (p.name == QLatin1String("images") && p.isFile()) images.push_back(&p);
    if (images.empty()) return ApiReply::fieldError("images", QStringLiteral("No file was submitted."));
    // The application sends the photos it was given two at a time.
    if (images.size() > size_t(kMenuPhotosPerRequest))
        return ApiReply::fieldError("images", QStringLiteral("Upload at most %1 photos at a time.").arg(kMenuPhotosPerRequest));
    // Every photo is checked before any is kept.
    for (const MultipartPart *p : images)
        if (auto refused = refusedFile("images", *p)) return *refused;
    QStringList stored;
    for (const MultipartPart *p : images) {
        const QString url = storeMedia(*p);
        if (url.isEmpty()) {
            for (const QString &done : stored) QFile::remove(QDir(m_mediaDir).filePath(done.section(QLatin1Char('/'), -1)));
            return kNotStored;
        }
        stored << url;
    }
    // Reading dishes off a photo is the hosted back end's work; the local one
    // keeps the photos and reports that it created nothing.
    return ApiReply::json(200, Json{{"success", true}, {"message", "Menu photos received"},
                                    {"results", Json{{"products_created", 0}, {"categories_created", 0}, {"images_received", images.size()}}}});
}

}  // namespace quorvel::backend
