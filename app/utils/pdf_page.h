#pragma once

#include <QFont>
#include <QString>

class QPdfWriter;

namespace quorvel::pdf_page {

// A font `points` high on the 72 dpi pages that prepareA4() sets up (one unit
// is one point). Roboto: Inter swaps ":" and "-" for contextual forms that PDF
// text readers cannot map back to characters.
QFont pointFont(double points, bool bold);

// An A4 portrait page without margins at 72 dpi, titled `title`, made by
// Quorvel.
void prepareA4(QPdfWriter &writer, const QString &title);

}  // namespace quorvel::pdf_page
