#pragma once

#include <QColor>
#include <QString>

namespace quorvel {

// A colour as a style-sheet value, alpha included: "rgba(r, g, b, a)".
inline QString cssColor(const QColor &c)
{
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(c.red())
        .arg(c.green())
        .arg(c.blue())
        .arg(QString::number(c.alphaF(), 'f', 3));
}

}  // namespace quorvel
