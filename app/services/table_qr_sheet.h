#pragma once

#include "app/models/table.h"

#include <QByteArray>
#include <QImage>
#include <QString>
#include <optional>

namespace quorvel {

// The QR code of a restaurant table and its printable one-page A4 sheet.
class TableQrSheet {
public:
    TableQrSheet() = delete;

    // The table's page on the dine-in web site: base address, slug, "/",
    // and the narrative (else the id), joined as they are: the site reads
    // the parts unescaped.
    static QString content(const QString &dineInBaseUrl, const QString &organizationSlug, const Table &table);
    // "Table_<number>_QR_Code.pdf", the number made safe for a file name.
    static QString fileName(const QString &tableNumber);
    // "Managed by " and the product web site's host.
    static QString managedByLine(const QString &websiteUrl);

    // One A4 page: the "TABLE n" badge, the restaurant name when known, the
    // captured symbol (or "QR CODE" when there is none) and the managed-by line.
    static QByteArray generatePdf(const QString &tableNumber, const std::optional<QString> &restaurantName,
                                  const std::optional<QImage> &qrImage, const QString &managedBy);
    // Writes `bytes` as `fileName` into the saved-documents folder, replacing
    // a file of the same name; returns the path. Throws with the reason.
    static QString save(const QByteArray &bytes, const QString &fileName);
};

}  // namespace quorvel
