/*
 * Builds the link behind a table's QR symbol and draws the printable sheet around a symbol image
 * supplied by the caller. The three text helpers only join strings, while the drawing code
 * measures its texts first, centres the whole block on the page and then paints from top to
 * bottom. The finished PDF stays in memory until it is handed over for saving, so a drawing
 * failure leaves no file behind.
 */
#include "app/services/table_qr_sheet.h"

#include "app/utils/pdf_page.h"
#include "app/utils/user_folders.h"

#include <QBuffer>
#include <QFontMetricsF>
#include <QPainter>
#include <QPdfWriter>
#include <QUrl>

#include <stdexcept>

namespace quorvel {

using pdf_page::pointFont;

QString TableQrSheet::content(const QString &dineInBaseUrl, const QString &organizationSlug, const Table &table)
{
    // A narrative that is set wins over the id: narrative "T5" ends the address in "/T5", while a
    // table with id 12 and no narrative ends it in "/12".
    const QString last = table.tableNarrative ? *table.tableNarrative : QString::number(table.id);
    return dineInBaseUrl + organizationSlug + QLatin1Char('/') + last;
}

QString TableQrSheet::fileName(const QString &tableNumber)
{
    return QStringLiteral("Table_") + UserFolders::safeFileNamePart(tableNumber) + QStringLiteral("_QR_Code.pdf");
}

QString TableQrSheet::managedByLine(const QString &websiteUrl)
{
    return QStringLiteral("Managed by ") + QUrl(websiteUrl).host();
}

QByteArray TableQrSheet::generatePdf(const QString &tableNumber, const std::optional<QString> &restaurantName,
                                     const std::optional<QImage> &qrImage, const QString &managedBy)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    pdf_page::prepareA4(writer, QStringLiteral("Table %1 QR Code").arg(tableNumber));
    QPainter p(&writer);
    // The painter starts in its constructor, which cannot report failure, so this check has to
    // come before any drawing.
    if (!p.isActive())
        throw std::runtime_error("the PDF page could not be drawn");
    p.setRenderHint(QPainter::Antialiasing, true);
    // The captured symbol goes in losslessly, as captured, not re-encoded as JPEG.
    p.setRenderHint(QPainter::LosslessImageRendering, true);
    const QRectF page(0, 0, writer.width(), writer.height());

    const QString badgeText = QStringLiteral("TABLE ") + tableNumber;
    const QFont badgeFont = pointFont(14, true);
    const QFont nameFont = pointFont(13, false);
    const QFont footerFont = pointFont(11, false);
    const QSizeF badgeText_ = QFontMetricsF(badgeFont, &writer).size(Qt::TextSingleLine, badgeText);
    // Leaves 16 units of padding left and right of the text and 6 above and below.
    const QSizeF badge(badgeText_.width() + 32, badgeText_.height() + 12);
    // A name of nothing but spaces counts as missing, so it takes up no height.
    const bool hasName = restaurantName && !restaurantName->trimmed().isEmpty();
    const double nameHeight = hasName ? QFontMetricsF(nameFont, &writer).height() : 0;
    const double footerHeight = QFontMetricsF(footerFont, &writer).height();
    // This sum must match the steps by which y advances below, or the block is no longer centred.
    // The fixed parts come to 16 + 24 + 240 + 16 = 296; a missing name adds 0.
    const double total = badge.height() + 16 + nameHeight + 24 + 240 + 16 + footerHeight;
    double y = (page.height() - total) / 2;
    const double cx = page.width() / 2;

    // "TABLE n" in a box with a 1.5-point black border.
    const QRectF badgeRect(cx - badge.width() / 2, y, badge.width(), badge.height());
    p.setPen(QPen(Qt::black, 1.5));
    p.setBrush(Qt::white);
    p.drawRoundedRect(badgeRect, 4, 4);
    p.setFont(badgeFont);
    p.setPen(Qt::black);
    p.drawText(badgeRect, Qt::AlignCenter, badgeText);
    y += badge.height() + 16;

    if (hasName) {
        p.setFont(nameFont);
        p.setPen(QColor::fromRgb(0x616161));
        p.drawText(QRectF(24, y, page.width() - 48, nameHeight), Qt::AlignCenter, *restaurantName);
        y += nameHeight;
    }
    y += 24;

    const QRectF box(cx - 120, y, 240, 240);
    p.setPen(QPen(QColor::fromRgb(0xE0E0E0), 1));
    p.setBrush(Qt::white);
    p.drawRoundedRect(box, 4, 4);
    // The 12-unit margin leaves a 216 by 216 square, and the image is scaled to fill it whatever
    // its own proportions.
    const QRectF symbol = box.adjusted(12, 12, -12, -12);
    if (qrImage && !qrImage->isNull()) {
        p.drawImage(symbol, *qrImage);
    } else {
        p.setFont(pointFont(20, true));
        p.setPen(QColor::fromRgb(0x757575));
        p.drawText(box, Qt::AlignCenter, QStringLiteral("QR CODE"));
    }
    y += 240 + 16;

    p.setFont(footerFont);
    p.setPen(QColor::fromRgb(0x757575));
    p.drawText(QRectF(24, y, page.width() - 48, footerHeight), Qt::AlignCenter, managedBy);
    // Ending the painter writes the rest of the document into the buffer, so the bytes are
    // complete only after this succeeds.
    if (!p.end())
        throw std::runtime_error("the PDF could not be finished");
    return bytes;
}

QString TableQrSheet::save(const QByteArray &bytes, const QString &fileName)
{
    return UserFolders::saveDocument(bytes, fileName);
}

}  // namespace quorvel
