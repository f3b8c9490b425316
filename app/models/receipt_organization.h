#pragma once

#include <QString>
#include <optional>

namespace quorvel {

// The organization's stored settings a printed document shows (none where a
// preference is not stored).
struct ReceiptOrganization {
    std::optional<QString> name;
    std::optional<QString> logoUrl;
    std::optional<QString> billFooter;
    std::optional<QString> gstNumber;
};

}  // namespace quorvel
