#pragma once

#include "app/utils/json.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <optional>

namespace quorvel {

// The signed-in organization's record. Stateless, through globalApiClient().
class OrganizationService {
public:
    struct Update {
        QString organizationName;
        std::optional<QString> tagline;
        std::optional<QString> logo;     // left out when none
        std::optional<QString> appIcon;  // left out when none
        std::optional<QString> address;
        std::optional<QString> state;
        std::optional<QString> country;
        std::optional<QString> pincode;
        std::optional<QString> gstNumber;
        std::optional<QString> panNumber;
        std::optional<int64_t> maxTraffic;  // left out when none
        Json config = Json::object();
    };

    // With forceRefresh the request carries "_t" (now, in ms) and no-cache
    // headers so no cache along the way answers it.
    QCoro::Task<Json> getOrganization(bool forceRefresh = false);
    QCoro::Task<Json> updateOrganization(Update update);
};

}  // namespace quorvel
