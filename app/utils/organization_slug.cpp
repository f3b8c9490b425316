/*
 * Checks code units against ASCII ranges, so letters such as é fail, as do "/", "." and "%", which
 * would alter a path.
 */
#include "app/utils/organization_slug.h"

namespace quorvel {

bool isValidOrganizationSlug(const QString &slug)
{
    if (slug.isEmpty() || slug.size() > 100)
        return false;
    for (const QChar c : slug) {
        const char16_t u = c.unicode();
        const bool ok = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_' || u == '-';
        if (!ok)
            return false;
    }
    return true;
}

}  // namespace quorvel
