#pragma once

// Reads documents back the way a person would: PDF text and pages through
// poppler, QR symbols through zxing.

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QStringList>
#include <optional>

namespace quorvel::test {

struct DecodedQr {
    QString text;
    QString ecLevel;
};

// The first QR symbol in `image`; none when nothing decodes.
std::optional<DecodedQr> decodeQr(const QImage &image);

// The text of each page of a PDF; none when poppler cannot read it.
std::optional<QStringList> pdfPageTexts(const QByteArray &pdf);
// One page rendered at `dpi`.
QImage pdfPageImage(const QByteArray &pdf, int page, double dpi);

}  // namespace quorvel::test
