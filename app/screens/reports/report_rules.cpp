/*
 * Holds the rules behind the analytics screen as stateless functions, so they run without a
 * widget. Two instants are checked by rangeRefusal, a report answer becomes a Page in readPage,
 * and the orders of such pages can then be sorted, summed and turned into display text. The only
 * data kept between calls are constant lists and an empty string, built on first use. Unreadable
 * orders surface as an exception from readPage, while odd page numbers, unknown sort keys and
 * unknown statuses fall back to a default.
 */
#include "app/screens/reports/report_rules.h"

#include "app/theme/app_colors.h"
#include "app/models/model_error.h"
#include "app/utils/money.h"
#include "app/utils/restaurant_day.h"

#include <QLocale>

#include <algorithm>
#include <cmath>

namespace quorvel {

int64_t ReportRules::wholeDaysBetween(const QDateTime &start, const QDateTime &end)
{
    // Integer division drops the part day, so 1 March 00:00 to 31 March 23:00 is 30 days. An end
    // before the start gives a negative count, or 0 when the gap is under a day.
    return start.msecsTo(end) / (int64_t(24) * 3600 * 1000);
}

std::optional<QString> ReportRules::rangeRefusal(const QDateTime &start, const QDateTime &end)
{
    // Exactly 30 whole days still pass; 31 are refused. A reversed range has a count of zero or
    // less, so it gets past this test and is caught by the next one. Equal start and end are
    // accepted.
    if (wholeDaysBetween(start, end) > kMaxRangeDays)
        return QStringLiteral("Date range cannot exceed 30 days");
    if (start > end)
        return QStringLiteral("Start date cannot be after end date");
    return std::nullopt;
}

QString ReportRules::dayText(const QDateTime &time)
{
    return time.date().toString(QStringLiteral("yyyy-MM-dd"));
}

const std::vector<ReportRules::Preset> &ReportRules::presets()
{
    // Both ends count as days of the range, so a preset of N days starts N - 1 days back: 6 for
    // seven days, 13 for fourteen.
    static const std::vector<Preset> list = {
        {QStringLiteral("today"), QStringLiteral("Today"), 0, 0},
        {QStringLiteral("yesterday"), QStringLiteral("Yesterday"), 1, 1},
        {QStringLiteral("last7days"), QStringLiteral("Last 7 Days"), 6, 0},
        {QStringLiteral("last14days"), QStringLiteral("Last 14 Days"), 13, 0},
    };
    return list;
}

std::pair<QDateTime, QDateTime> ReportRules::presetRange(const Preset &preset, const QDate &today)
{
    // Both ends are midnights, so the end marks the last day by its date and not by its closing
    // time. With today as 10 March, last7days gives 4 March to 10 March, and yesterday gives 9
    // March twice.
    const QDateTime base = RestaurantDay::midnight(today);
    return {base.addDays(-preset.startDaysBack), base.addDays(-preset.endDaysBack)};
}

bool ReportRules::presetSelected(const Preset &preset, const QDateTime &start, const QDateTime &end, const QDate &today)
{
    const auto [s, e] = presetRange(preset, today);
    // Times of day are ignored, so a range picked by hand that falls on the same dates also counts
    // as the preset.
    return start.date() == s.date() && end.date() == e.date();
}

ReportRules::Page ReportRules::readPage(const Json &answer)
{
    Page page;
    // An answer that is not an object yields the defaults, page 1 of 1 without orders, and no
    // error.
    if (!answer.is_object())
        return page;
    // Page numbers are read leniently: a number (truncated), else the default.
    auto number = [&](const char *key, int fallback) {
        const auto it = answer.find(key);
        if (it == answer.end() || !it->is_number())
            return fallback;
        const double v = it->get<double>();
        // The bounds keep the cast to int defined, since 1e9 fits in 32 bits. 2.9 becomes 2, 0
        // stays 0, and -1 or a numeric string gives the fallback.
        if (!std::isfinite(v) || v < 0 || v > 1e9)
            return fallback;
        return static_cast<int>(v);
    };
    auto flag = [&](const char *key) {
        // Only a JSON true counts; 1 or "true" reads as false.
        const auto it = answer.find(key);
        return it != answer.end() && it->is_boolean() && it->get<bool>();
    };
    page.totalPages = number("total_pages", 1);
    page.currentPage = number("current_page", 1);
    page.hasNext = flag("has_next");
    page.hasPrevious = flag("has_previous");
    const auto it = answer.find("orders");
    // A missing or null list is an empty page that keeps the page numbers read above; any other
    // type that is not an array is an error.
    if (it == answer.end() || it->is_null())
        return page;
    if (!it->is_array())
        throw ModelError(QStringLiteral("orders is not a list"));
    page.orders.reserve(it->size());
    for (const Json &element : *it) {
        // Reading comes before the status filter, so an unreadable order fails the whole page even
        // if it would have been left out.
        Order order = Order::fromJson(element);
        // The page can therefore hold fewer orders than the back end sent, even none, while
        // totalPages stays as reported.
        if (order.status.toLower() == QLatin1String("placed"))
            continue;
        // Each item comes with its whole product (variants, pictures,
        // categories), read and checked above. The report shows and prints
        // none of it, and a fortnight's items held that way took more memory
        // than everything else on the screen.
        for (OrderItem &item : order.items)
            item.product.reset();
        page.orders.push_back(std::move(order));
    }
    return page;
}

const QStringList &ReportRules::sortKeys()
{
    static const QStringList keys = {QStringLiteral("created_at"), QStringLiteral("total_amount"),
                                     QStringLiteral("final_amount"), QStringLiteral("status"),
                                     QStringLiteral("user_name")};
    return keys;
}

QString ReportRules::sortOptionName(const QString &key)
{
    if (key == QLatin1String("created_at"))
        return QStringLiteral("Date Created");
    if (key == QLatin1String("total_amount"))
        return QStringLiteral("Total Amount");
    if (key == QLatin1String("final_amount"))
        return QStringLiteral("Final Amount");
    if (key == QLatin1String("status"))
        return QStringLiteral("Status");
    if (key == QLatin1String("user_name"))
        return QStringLiteral("Customer");
    // An unlisted key is shown as it stands, so the label is not blank.
    return key;
}

// Has to order the same way as sortOrders, including the fallback to creation time for an unknown
// key and empty text for a missing customer.
int ReportRules::compareOrders(const Order &a, const Order &b, const QString &key)
{
    auto three = [](auto x, auto y) { return x < y ? -1 : (y < x ? 1 : 0); };
    if (key == QLatin1String("total_amount"))
        return three(a.totalAmount, b.totalAmount);
    if (key == QLatin1String("final_amount"))
        return three(a.finalAmount, b.finalAmount);
    if (key == QLatin1String("status"))
        return QString::compare(a.status, b.status, Qt::CaseSensitive);
    if (key == QLatin1String("user_name"))
        return QString::compare(a.userName.value_or(QString()), b.userName.value_or(QString()), Qt::CaseSensitive);
    return three(a.createdOn.micros(), b.createdOn.micros());
}

void ReportRules::sortOrders(std::vector<Order> &orders, const QString &key, bool ascending)
{
    // The key is resolved once; the comparisons then touch only the field.
    auto sortBy = [&](auto field, auto less) {
        // Descending swaps the arguments and does not reverse the result, so equal orders keep
        // their incoming sequence both ways: totals A 5, B 5, C 9 become C, A, B.
        std::stable_sort(orders.begin(), orders.end(), [&](const Order &a, const Order &b) {
            return ascending ? less(field(a), field(b)) : less(field(b), field(a));
        });
    };
    auto byValue = [](const auto &x, const auto &y) { return x < y; };
    auto byCodeUnits = [](const QString &x, const QString &y) { return QString::compare(x, y, Qt::CaseSensitive) < 0; };
    // Static because the customer getter returns a reference; a temporary empty string would be
    // gone before the comparison reads it.
    static const QString none;
    if (key == QLatin1String("total_amount"))
        sortBy([](const Order &o) { return o.totalAmount; }, byValue);
    else if (key == QLatin1String("final_amount"))
        sortBy([](const Order &o) { return o.finalAmount; }, byValue);
    else if (key == QLatin1String("status"))
        sortBy([](const Order &o) -> const QString & { return o.status; }, byCodeUnits);
    else if (key == QLatin1String("user_name"))
        sortBy([](const Order &o) -> const QString & { return o.userName ? *o.userName : none; }, byCodeUnits);
    else
        sortBy([](const Order &o) { return o.createdOn.micros(); }, byValue);
}

ReportRules::Summary ReportRules::summarize(const std::vector<Order> &orders)
{
    Summary s;
    for (const Order &o : orders) {
        s.revenue += o.finalAmount;
        s.itemCount += o.itemsCount.value_or(0);
    }
    s.orderCount = static_cast<int64_t>(orders.size());
    // The test avoids dividing zero by zero for an empty range. Final amounts of 100 and 50 give
    // revenue 150 and an average of 75.
    s.averageOrderValue = s.orderCount > 0 ? s.revenue / static_cast<double>(s.orderCount) : 0;
    return s;
}

QColor ReportRules::statusColor(const QString &status)
{
    // Case is ignored here but not in sorting, so "Paid" and "paid" share a colour yet sort apart.
    const QString s = status.toLower();
    if (s == QLatin1String("completed") || s == QLatin1String("paid"))
        return AppColors::success();
    if (s == QLatin1String("pending") || s == QLatin1String("placed") || s == QLatin1String("accepted"))
        return AppColors::warning();
    if (s == QLatin1String("cancelled"))
        return AppColors::error();
    return AppColors::getTextSecondaryColor();
}

QString ReportRules::money(double value)
{
    return Money::rupeesFixed(value, 2);
}

QString ReportRules::quantityNumber(double quantity)
{
    QString number = Money::shortest(quantity);
    if (!number.contains(QLatin1Char('.')))
        number += QStringLiteral(".0");
    return number;
}

QString ReportRules::createdText(const Timestamp &time)
{
    // The C locale keeps the month names English whatever the system language.
    return QLocale::c().toString(time.toDateTime(), QStringLiteral("MMM dd, yyyy \u2022 HH:mm"));
}

}  // namespace quorvel
