#pragma once

#include <QDate>

#include <functional>
#include <optional>
#include <utility>

class QWidget;

namespace quorvel {

class ModalOverlay;

// Picks a range of two calendar days between `first` and `last`, starting
// from `start`..`end`. `onPicked` gets the range, or nothing when cancelled
// (Cancel, Esc or a click outside). An end before the start is swapped.
class DateRangePickerDialog {
public:
    DateRangePickerDialog() = delete;

    using Range = std::pair<QDate, QDate>;
    static ModalOverlay *open(QWidget *anchor, const QDate &start, const QDate &end, const QDate &first,
                              const QDate &last, std::function<void(std::optional<Range>)> onPicked);
};

}  // namespace quorvel
