/*
 * Turns the signed-in user and the decoded performance JSON into the strings the Dashboard prints,
 * holding no state between calls. Both figures take the same path: summaryValue finds the entry,
 * then the caller picks a conversion by its JSON type. Whatever can't be read ends as zero, so a
 * view can show the result without checks of its own.
 */
#include "app/screens/dashboard/dashboard_presenter.h"

#include "app/utils/money.h"

#include <cmath>

namespace quorvel {

QString DashboardPresenter::organizationName(const std::optional<User> &user)
{
    if (!user || !user->organization)
        return QStringLiteral("Quorvel");
    return user->organization->name;
}

QString DashboardPresenter::greeting(const std::optional<User> &user)
{
    const QString name = user && !user->firstName.isNull() ? user->firstName : QStringLiteral("User");
    return QStringLiteral("Welcome back, ") + name + QStringLiteral("! 👋");
}

namespace {
// Null, missing and wrongly shaped data all come back as nullptr. Otherwise the pointer leads into
// `performance` itself, so it holds only while that object lives unchanged.
const Json *summaryValue(const Json &performance, const char *key)
{
    if (!performance.is_object())
        return nullptr;
    const auto s = performance.find("summary");
    if (s == performance.end() || !s->is_object())
        return nullptr;
    const auto v = s->find(key);
    if (v == s->end() || v->is_null())
        return nullptr;
    return &*v;
}
}  // namespace

QString DashboardPresenter::ordersText(const Json &performance)
{
    const Json *v = summaryValue(performance, "total_orders");
    if (!v)
        return QStringLiteral("0");
    // Integers go first because is_number() is true for them too, and a double can't hold every
    // large int64_t exactly.
    if (v->is_number_integer())
        return QString::number(v->get<int64_t>());
    if (v->is_number() && std::isfinite(v->get<double>()))
        return Money::shortest(v->get<double>());
    if (v->is_string())
        return QString::fromStdString(v->get<std::string>());
    return QStringLiteral("0");
}

QString DashboardPresenter::revenueText(const Json &performance)
{
    const Json *v = summaryValue(performance, "total_final_amount");
    double amount = 0;
    if (v && v->is_number()) {
        amount = v->get<double>();
    } else if (v && v->is_string()) {
        bool ok = false;
        // " 12.5 " gives 12.5, while "abc" clears `ok` and counts as 0.
        amount = QString::fromStdString(v->get<std::string>()).trimmed().toDouble(&ok);
        if (!ok)
            amount = 0;
    }
    // Text such as "inf" or "nan" parses with `ok` set, so it has to be caught here.
    if (!std::isfinite(amount))
        amount = 0;
    return Money::rupees(amount);
}

DashboardPresenter::Sections DashboardPresenter::sectionsFor(bool isOwner)
{
    return Sections{isOwner, isOwner, isOwner, isOwner};
}

int64_t DashboardPresenter::tableCount(const std::map<QString, int64_t> &stats, const QString &key)
{
    const auto it = stats.find(key);
    return it == stats.end() ? 0 : it->second;
}

}  // namespace quorvel
