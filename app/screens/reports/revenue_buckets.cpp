#include "app/screens/reports/revenue_buckets.h"

#include "app/screens/reports/report_rules.h"
#include "app/utils/money.h"

#include <QHash>
#include <QLocale>

#include <algorithm>
#include <cmath>

namespace quorvel {

RevenueBuckets RevenueBuckets::compute(const std::vector<Order> &orders, const QDateTime &start, const QDateTime &end,
                                       int chartAreaWidth, bool compact)
{
    RevenueBuckets out;
    out.compact = compact;
    out.barWidth = compact ? 20 : 24;
    out.slot = out.barWidth + (compact ? 6 : 8);
    out.labelBand = compact ? 25 : 30;

    const int64_t wholeDays = std::max<int64_t>(0, ReportRules::wholeDaysBetween(start, end));
    out.days = static_cast<int>(std::min<int64_t>(wholeDays, 100000)) + 1;
    const QDate firstDay = start.date();

    // Revenue and count per day index of the range; orders outside it are left out.
    std::vector<double> revenue(static_cast<size_t>(out.days), 0.0);
    std::vector<int64_t> count(static_cast<size_t>(out.days), 0);
    for (const Order &order : orders) {
        const int64_t index = firstDay.daysTo(order.createdOn.localDate());
        if (index < 0 || index >= out.days)
            continue;
        revenue[static_cast<size_t>(index)] += order.finalAmount;
        ++count[static_cast<size_t>(index)];
    }

    const int room = chartAreaWidth - out.labelBand;
    out.fit = room > 0 ? room / out.slot : 0;
    if (out.fit <= 0)
        out.groupSize = out.days;
    else
        out.groupSize = out.days > out.fit ? (out.days + out.fit - 1) / out.fit : 1;
    const int n = (out.days + out.groupSize - 1) / out.groupSize;
    out.bars.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        const int from = out.groupSize * i;
        const int to = std::min(from + out.groupSize, out.days);
        Bar bar;
        bar.first = firstDay.addDays(from);
        bar.last = firstDay.addDays(to - 1);
        bar.key = bar.first.toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char('-')
                  + bar.last.toString(QStringLiteral("yyyy-MM-dd"));
        bar.label = barLabel(bar.first, bar.last);
        for (int d = from; d < to; ++d) {
            bar.revenue += revenue[static_cast<size_t>(d)];
            bar.count += count[static_cast<size_t>(d)];
        }
        out.max = std::max(out.max, bar.revenue);
        out.bars.push_back(std::move(bar));
    }
    return out;
}

QString RevenueBuckets::barLabel(const QDate &first, const QDate &last)
{
    const QLocale c = QLocale::c();
    const QString firstMonth = c.toString(first, QStringLiteral("MMM"));
    if (first == last)
        return QString::number(first.day()) + QLatin1Char(' ') + firstMonth;
    if (first.month() == last.month())
        return QString::number(first.day()) + QLatin1Char('-') + QString::number(last.day()) + QLatin1Char(' ')
               + firstMonth;
    return QString::number(first.day()) + QLatin1Char(' ') + firstMonth + QStringLiteral(" - ")
           + QString::number(last.day()) + QLatin1Char(' ') + c.toString(last, QStringLiteral("MMM"));
}

QString RevenueBuckets::axisLabel(double value)
{
    const double thousands = value / 1000.0;
    if (value == 0 || !Money::showable(thousands))
        return {};
    return Money::kRupeeSign + (value >= 1000 ? Money::whole(thousands) : Money::fixed(thousands, 1))
           + QLatin1Char('K');
}

QString RevenueBuckets::tooltip(const Bar &bar)
{
    return ReportRules::money(bar.revenue) + QLatin1Char('\n') + QString::number(bar.count)
           + (bar.count == 1 ? QStringLiteral(" order") : QStringLiteral(" orders"));
}

}  // namespace quorvel
