#pragma once

#include <QString>

namespace quorvel {

// An organization slug may go into back-end URLs and document paths only
// when it matches ^[A-Za-z0-9_-]{1,100}$ (it comes from the back end, so it
// is checked at every use).
bool isValidOrganizationSlug(const QString &slug);

}  // namespace quorvel
