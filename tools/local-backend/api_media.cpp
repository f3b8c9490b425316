// Uploads: single images (product photos, receipts, logos) and menu photos.
#include "backend_api.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

namespace quorvel::backend {

namespace {

constexpr qsizetype kMaxUpload = 20 * 1024 * 1024;

QString extensionFor(const MultipartPart &part)
{
    const QString ext = QFileInfo(part.fileName).suffix().toLower();
    static const QStringList known{QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("png"), QStringLiteral("gif"),
                                   QStringLiteral("webp"), QStringLiteral("pdf")};
    return known.contains(ext) ? ext : QStringLiteral("bin");
}

}  // namespace

QString BackendApi::storeMedia(const MultipartPart &part)
{
    // The stored name never comes from the client: a fresh id and a known extension.
    const QString name = QUuid::createUuid().toString(QUuid::WithoutBraces) + QLatin1Char('.') + extensionFor(part);
    QFile f(QDir(m_mediaDir).filePath(name));
    if (!f.open(QIODevice::WriteOnly) || f.write(part.data) != part.data.size()) return {};
    return m_publicUrl + QStringLiteral("media/") + name;
}

ApiReply BackendApi::uploadImage(const ApiRequest &req, const Caller &)
{
    const MultipartPart *image = req.part(QStringLiteral("image"));
    if (!image || !image->isFile()) return ApiReply::fieldError("image", QStringLiteral("No file was submitted."));
    if (image->data.isEmpty()) return ApiReply::fieldError("image", QStringLiteral("The submitted file is empty."));
    if (image->data.size() > kMaxUpload) return ApiReply::detail(413, "File too large.");
    const QString url = storeMedia(*image);
    if (url.isEmpty()) return ApiReply::detail(500, "The file could not be stored.");
    return ApiReply::json(201, Json{{"success", true}, {"message", "Image uploaded successfully"}, {"data", Json{{"url", str(url)}}},
                                    {"url", str(url)}});
}

ApiReply BackendApi::uploadMenuImages(const ApiRequest &req, const Caller &)
{
    std::vector<const MultipartPart *> images;
    for (const MultipartPart &p : req.parts)
        if (p.name == QLatin1String("images") && p.isFile()) images.push_back(&p);
    if (images.empty()) return ApiReply::fieldError("images", QStringLiteral("No file was submitted."));
    if (images.size() > 2) return ApiReply::fieldError("images", QStringLiteral("Upload at most 2 photos at a time."));
    for (const MultipartPart *p : images) {
        if (p->data.size() > kMaxUpload) return ApiReply::detail(413, "File too large.");
        if (storeMedia(*p).isEmpty()) return ApiReply::detail(500, "The file could not be stored.");
    }
    // Reading dishes off a photo is the hosted back end's work; the local one
    // keeps the photos and reports that it created nothing.
    return ApiReply::json(200, Json{{"success", true}, {"message", "Menu photos received"},
                                    {"results", Json{{"products_created", 0}, {"categories_created", 0}, {"images_received", images.size()}}}});
}

}  // namespace quorvel::backend
