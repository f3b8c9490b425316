#pragma once

#include "app/models/order.h"
#include "app/utils/json.h"

#include <QColor>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

namespace quorvel {

// The rules of the analytics screen, kept apart from its widgets: the date
// range, its presets, the reading of a report page, sorting and the figures.
class ReportRules {
public:
    ReportRules() = delete;

    static constexpr int kMaxRangeDays = 30;

    // (end - start) in microseconds / one day, truncated toward zero: 30 days
    // and 23 hours count as 30.
    static int64_t wholeDaysBetween(const QDateTime &start, const QDateTime &end);
    // The warning that refuses a range before any request, or none.
    static std::optional<QString> rangeRefusal(const QDateTime &start, const QDateTime &end);
    // "yyyy-MM-dd" of the local date.
    static QString dayText(const QDateTime &time);

    struct Preset {
        QString key;    // today, yesterday, last7days, last14days
        QString label;  // "Today", ...
        int startDaysBack;
        int endDaysBack;
    };
    static const std::vector<Preset> &presets();
    // The range of a preset, from `today` at 00:00 local time.
    static std::pair<QDateTime, QDateTime> presetRange(const Preset &preset, const QDate &today);
    // Selected when the calendar dates of start and end equal the preset's.
    static bool presetSelected(const Preset &preset, const QDateTime &start, const QDateTime &end, const QDate &today);

    // One page of orders/report/. Orders whose status is "placed" in any case
    // are dropped, and so are the products the items come with (once read).
    // Throws ModelError when an order cannot be read.
    struct Page {
        int totalPages = 1;
        int currentPage = 1;
        bool hasNext = false;
        bool hasPrevious = false;
        std::vector<Order> orders;
    };
    static Page readPage(const Json &answer);

    // Sort keys: created_at, total_amount, final_amount, status, user_name.
    static const QStringList &sortKeys();
    static QString sortOptionName(const QString &key);
    // < 0, 0, > 0 in ascending order of the key; texts by UTF-16 code units,
    // a missing customer counting as empty text.
    static int compareOrders(const Order &a, const Order &b, const QString &key);
    static void sortOrders(std::vector<Order> &orders, const QString &key, bool ascending);

    struct Summary {
        double revenue = 0;
        int64_t orderCount = 0;
        double averageOrderValue = 0;
        int64_t itemCount = 0;
    };
    static Summary summarize(const std::vector<Order> &orders);

    static QColor statusColor(const QString &status);
    // "₹1234.50"
    static QString money(double value);
    // The shortest decimal text that reads back as the quantity, with ".0"
    // for whole numbers ("2.5", "3.0").
    static QString quantityNumber(double quantity);
    // "Mar 05, 2025 • 14:30"
    static QString createdText(const Timestamp &time);
};

}  // namespace quorvel
