#pragma once

#include "app/models/order.h"

#include <QDate>
#include <QDateTime>
#include <QString>

#include <cstdint>
#include <vector>

namespace quorvel {

// The bars of the daily revenue chart: one per day of the range, or one per
// group of consecutive days when the days do not fit the chart's width.
struct RevenueBuckets {
    struct Bar {
        QDate first;
        QDate last;
        QString key;    // "yyyy-MM-dd-yyyy-MM-dd"
        QString label;  // "5 Jan", "5-7 Jan", "30 Jan - 2 Feb"
        double revenue = 0;
        int64_t count = 0;
    };

    bool compact = false;
    int barWidth = 24;
    int slot = 32;
    int labelBand = 30;  // left axis labels
    int days = 0;        // D
    int fit = 0;         // F: bars that fit the chart area
    int groupSize = 1;   // G
    std::vector<Bar> bars;
    double max = 0;      // M: the largest bar's revenue

    // `chartAreaWidth` is the width of the chart inside its card. Orders on a
    // day outside the range are in no bar. A chart area too narrow for even
    // one bar gets one bar for the whole range.
    static RevenueBuckets compute(const std::vector<Order> &orders, const QDateTime &start, const QDateTime &end,
                                  int chartAreaWidth, bool compact);

    // Left axis label of a value: none at 0, "₹12K" from 1000 up (whole
    // thousands, half away from zero), "₹0.5K" below.
    static QString axisLabel(double value);
    // "₹250.00\n1 order"
    static QString tooltip(const Bar &bar);
    static QString barLabel(const QDate &first, const QDate &last);
};

}  // namespace quorvel
