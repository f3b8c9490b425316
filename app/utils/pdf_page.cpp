/*
 * Prepares a PDF writer and matching fonts for layouts measured in points.
 */
#include "app/utils/pdf_page.h"

#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>

namespace quorvel::pdf_page {

QFont pointFont(double points, bool bold)
{
    QFont f(QStringLiteral("Roboto"));
    f.setPointSizeF(points);
    f.setBold(bold);
    return f;
}

void prepareA4(QPdfWriter &writer, const QString &title)
{
    writer.setTitle(title);
    writer.setCreator(QStringLiteral("Quorvel"));
    // A 12-point font takes 12 units here; at 144 dpi it would take 24 and overrun such layouts.
    writer.setResolution(72);
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
}

}  // namespace quorvel::pdf_page
