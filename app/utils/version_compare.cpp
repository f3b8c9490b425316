/*
 * Orders dotted versions numerically, so "1.10.0" ranks above "1.9.0"; the first differing part
 * decides, and parts after the third are ignored.
 */
#include "app/utils/version_compare.h"

#include <QStringList>

namespace quorvel {

std::optional<int> compareVersions(const QString &a, const QString &b)
{
    const QStringList pa = a.split(QLatin1Char('.'));
    const QStringList pb = b.split(QLatin1Char('.'));
    if (pa.size() < 3 || pb.size() < 3)
        return std::nullopt;
    for (int i = 0; i < 3; ++i) {
        bool okA = false;
        bool okB = false;
        long long va = pa[i].toLongLong(&okA);
        long long vb = pb[i].toLongLong(&okB);
        // A suffix spoils its whole part: "1.2.3-beta" compares as 1.2.0, below "1.2.3".
        if (!okA)
            va = 0;
        if (!okB)
            vb = 0;
        if (va != vb)
            return va < vb ? -1 : 1;
    }
    return 0;
}

}  // namespace quorvel
