#pragma once

#include <QString>

namespace quorvel {

// Buttons read "&" as the mark of a keyboard shortcut: "Save & Exit" would
// show as "Save _Exit". The label with each "&" doubled shows as written.
inline QString literalButtonText(QString label)
{
    return label.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

}  // namespace quorvel
