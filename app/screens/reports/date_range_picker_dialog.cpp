/*
 * Shows two calendars side by side in a modal card and hands the chosen range to a callback. Save
 * stores the range in an optional shared with the overlay's close handler and then closes the
 * overlay, while Cancel just closes it. The callback runs from that handler, so both buttons end
 * in the same place and an optional still empty there means cancelled.
 */
#include "app/screens/reports/date_range_picker_dialog.h"

#include "app/theme/app_colors.h"
#include "app/theme/app_text_styles.h"
#include "app/theme/theme_follow.h"
#include "app/widgets/modal_overlay.h"

#include <QCalendarWidget>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QTextCharFormat>
#include <QVBoxLayout>

namespace quorvel {

namespace {
QCalendarWidget *calendar(const QString &name, const QDate &selected, const QDate &first, const QDate &last)
{
    auto *c = new QCalendarWidget;
    c->setObjectName(name);
    // A locale of its own: a calendar that follows its parent's locale puts
    // the locale's first weekday back (Monday in many) whenever that changes,
    // and keeps the highlight on the old grid cell, one day off.
    c->setLocale(QLocale(QLocale::English, QLocale::UnitedStates));
    c->setFirstDayOfWeek(Qt::Sunday);
    // The limits go in before the selection, so that the selected day is held within them.
    c->setMinimumDate(first);
    c->setMaximumDate(last);
    c->setSelectedDate(selected);
    c->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    c->setGridVisible(false);
    // QCalendarWidget shows weekends in red by default. Both days get the ordinary text colour
    // instead, taken from the theme at the time the calendar is built.
    QTextCharFormat weekend;
    weekend.setForeground(AppColors::getTextPrimaryColor());
    c->setWeekdayTextFormat(Qt::Saturday, weekend);
    c->setWeekdayTextFormat(Qt::Sunday, weekend);
    return c;
}
}  // namespace

ModalOverlay *DateRangePickerDialog::open(QWidget *anchor, const QDate &start, const QDate &end, const QDate &first,
                                          const QDate &last, std::function<void(std::optional<Range>)> onPicked)
{
    auto *card = new QFrame;
    card->setObjectName(QStringLiteral("dateRangePicker"));
    card->setProperty("card", true);
    auto *col = new QVBoxLayout(card);
    col->setContentsMargins(16, 16, 16, 16);
    col->setSpacing(12);
    auto *title = new QLabel(QStringLiteral("Select Date Range"));
    AppTextStyles::heading3().withThemeColor(ThemeTextRole::Primary).applyTo(title);
    col->addWidget(title);
    auto *row = new QHBoxLayout;
    auto *from = calendar(QStringLiteral("startCalendar"), start, first, last);
    auto *to = calendar(QStringLiteral("endCalendar"), end, first, last);
    for (auto [label, cal] : {std::pair{QStringLiteral("Start date"), from}, std::pair{QStringLiteral("End date"), to}}) {
        auto *c = new QVBoxLayout;
        auto *l = new QLabel(label);
        AppTextStyles::caption().withThemeColor(ThemeTextRole::Secondary).applyTo(l);
        c->addWidget(l);
        c->addWidget(cal);
        row->addLayout(c);
    }
    col->addLayout(row);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto *cancel = new QPushButton(QStringLiteral("Cancel"));
    cancel->setObjectName(QStringLiteral("cancelButton"));
    cancel->setProperty("kind", QStringLiteral("text"));
    auto *save = new QPushButton(QStringLiteral("Save"));
    save->setObjectName(QStringLiteral("saveButton"));
    buttons->addWidget(cancel);
    buttons->addWidget(save);
    col->addLayout(buttons);

    ModalOverlay::Options options;
    options.maxContentWidth = 720;
    // open() returns before the user has chosen, so the result lives on the heap and is kept alive
    // by the two lambdas that capture it.
    auto picked = std::make_shared<std::optional<Range>>();
    ModalOverlay *overlay = ModalOverlay::open(anchor, card, options, [picked, onPicked](const QVariant &) {
        if (onPicked)
            onPicked(*picked);
    });
    // Placed in the overlay: the grids start on Sunday and mark the range's
    // own days.
    for (auto [cal, date] : {std::pair{from, start}, std::pair{to, end}}) {
        cal->setFirstDayOfWeek(Qt::Sunday);
        cal->setSelectedDate(date);
    }
    QObject::connect(cancel, &QPushButton::clicked, overlay, [overlay] { overlay->close(); });
    QObject::connect(save, &QPushButton::clicked, overlay, [overlay, picked, from, to] {
        // The calendars are independent, so the days may come in reverse: a start of 10 March and
        // an end of 3 March become 3 to 10 March. Equal days are kept as a range of one day.
        QDate a = from->selectedDate(), b = to->selectedDate();
        if (b < a)
            std::swap(a, b);
        *picked = Range{a, b};
        // Closing comes after the range is stored, because the close handler reads it. That
        // handler ignores the value passed here and goes by the optional alone.
        overlay->close(QStringLiteral("picked"));
    });
    return overlay;
}

}  // namespace quorvel
