#include "app/utils/count_text.h"

namespace quorvel {

// Joins number and noun; -1 takes the plural, as 0 does.
QString CountText::of(qint64 count, const QString &one, const QString &many)
{
    return QString::number(count) + QLatin1Char(' ') + (count == 1 ? one : many);
}

}  // namespace quorvel
