/*
 * Turns finished output back into values that a test can compare: an image into its QR text and
 * error correction level, PDF bytes into page texts or a rendered page. Each function loads its
 * input anew and keeps nothing between calls.
 */
#include "tests/printing/document_reading.h"

#define ZX_USE_UTF8
#include <ZXing/ReadBarcode.h>
#include <poppler/qt6/poppler-qt6.h>

#include <memory>

namespace quorvel::test {

std::optional<DecodedQr> decodeQr(const QImage &image)
{
    // One byte per pixel, as Lum expects. The view points into this image without copying, so it
    // must outlive the read.
    const QImage grey = image.convertToFormat(QImage::Format_Grayscale8);
    ZXing::DecodeHints hints;
    hints.setFormats(ZXing::BarcodeFormat::QRCode);
    hints.setTryHarder(true);
    // The stride is passed because QImage pads rows to four bytes: 101 pixels take 104.
    const ZXing::ImageView view(grey.constBits(), grey.width(), grey.height(), ZXing::ImageFormat::Lum,
                                static_cast<int>(grey.bytesPerLine()));
    const ZXing::Result result = ZXing::ReadBarcode(view, hints);
    if (!result.isValid())
        return std::nullopt;
    return DecodedQr{QString::fromStdString(result.text()), QString::fromStdString(result.ecLevel())};
}

std::optional<QStringList> pdfPageTexts(const QByteArray &pdf)
{
    std::unique_ptr<Poppler::Document> doc = Poppler::Document::loadFromData(pdf);
    if (!doc || doc->isLocked())
        return std::nullopt;
    QStringList pages;
    for (int i = 0; i < doc->numPages(); ++i) {
        std::unique_ptr<Poppler::Page> page = doc->page(i);
        // A null rectangle means the whole page. An unreadable page adds an empty string, so list
        // index and page index stay equal.
        pages << (page ? page->text(QRectF()) : QString());
    }
    return pages;
}

QImage pdfPageImage(const QByteArray &pdf, int page, double dpi)
{
    std::unique_ptr<Poppler::Document> doc = Poppler::Document::loadFromData(pdf);
    if (!doc)
        return {};
    doc->setRenderHint(Poppler::Document::Antialiasing, true);
    doc->setRenderHint(Poppler::Document::TextAntialiasing, true);
    // Pages count from 0; one that cannot be opened gives a null image.
    std::unique_ptr<Poppler::Page> p = doc->page(page);
    return p ? p->renderToImage(dpi, dpi) : QImage();
}

}  // namespace quorvel::test
