#pragma once

#include "app/models/user.h"
#include "app/utils/json.h"

#include <QString>

#include <cstdint>
#include <map>
#include <optional>

namespace quorvel {

// The Dashboard's texts and which of its parts a role sees.
class DashboardPresenter {
public:
    DashboardPresenter() = delete;

    // The signed-in user's organization name; "Quorvel" without a user or
    // an organization.
    static QString organizationName(const std::optional<User> &user);
    // "Welcome back, <first name>! 👋"; "User" when there is no first name at
    // all (an empty one stays empty).
    static QString greeting(const std::optional<User> &user);

    // Today's figures from OrderProvider::todayPerformance(): its "summary"
    // only; "0" and "₹0" when missing or unreadable.
    static QString ordersText(const Json &performance);
    static QString revenueText(const Json &performance);

    struct Sections {
        bool todaysPerformance = false;
        bool analytics = false;
        bool aiMenuUpload = false;
        bool smartNotifications = false;
        bool operator==(const Sections &) const = default;
    };
    // Owners see everything; other roles the header, expenses, "Orders",
    // "Menu" and the table overview.
    static Sections sectionsFor(bool isOwner);

    static int64_t tableCount(const std::map<QString, int64_t> &stats, const QString &key);
};

}  // namespace quorvel
