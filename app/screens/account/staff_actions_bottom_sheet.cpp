/*
 * Builds the bottom sheet of actions for one staff record and sends the request the user picks. A
 * row emits chosen with an action word, show() closes the overlay with that word, and the
 * overlay's result callback starts the edit dialog, the toggle or the delete. Both requests are
 * coroutines that own a copy of the record and watch the page through a QPointer, since either may
 * outlast what started it. The page's callbacks run after the request has succeeded and while the
 * page still exists.
 */
#include "app/screens/account/staff_actions_bottom_sheet.h"

#include "app/api/failure_text.h"
#include "app/api/staff_service.h"
#include "app/models/json_read.h"
#include "app/screens/account/account_ui.h"
#include "app/screens/account/edit_staff_dialog.h"
#include "app/api/api_exception.h"
#include "app/services/error_handler_service.h"
#include "app/theme/app_colors.h"
#include "app/theme/css_color.h"
#include "app/theme/theme_follow.h"
#include "app/utils/app_exception.h"
#include "app/widgets/app_icons.h"
#include "app/widgets/bottom_sheet.h"
#include "app/widgets/button_text.h"
#include "app/widgets/modal_overlay.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace quorvel {

namespace {

// Whether the client's global handling has already told the user of this
// failure (an ended session, refused data): the sheet then adds no second
// message. Every other failure is the sheet's to tell.
bool toldGlobally(std::exception_ptr failure)
{
    // Rethrowing a null exception_ptr is undefined, so the empty case leaves first.
    if (!failure)
        return false;
    // Rethrowing is how the stored exception gets its type back. The callers are inside their own
    // catch block, and once this inner handler ends std::current_exception() is their failure
    // again, so they can still build the message from it.
    try {
        std::rethrow_exception(failure);
    } catch (const ApiException &e) {
        return ErrorHandlerService::instance().tellsUser(e.error());
    } catch (...) {
    }
    return false;
}

bool isActive(const Json &record)
{
    // A missing or non-boolean flag counts as inactive: a record with "is_active": 1 gets the
    // Activate row, and toggling it sends activateStaff.
    const Json *active = json_read::find(record, "is_active");
    return active && active->is_boolean() && active->get<bool>();
}

int64_t requireId(const Json &record)
{
    // Throws for a missing id as well as for one that is no exact integer. Callers run it inside
    // their try block, so a bad record is told like a failed request and nothing is sent.
    const Json *id = json_read::find(record, "id");
    const std::optional<int64_t> value = id ? json_read::exactInteger(*id) : std::nullopt;
    if (!value)
        throw AppException(QStringLiteral("The staff member has no valid id"));
    return *value;
}
}  // namespace

StaffActionsBottomSheet::StaffActionsBottomSheet(Json record, bool isSelf, QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("staffActionsSheet"));
    setThemedStyleSheet(this, [=] { return QStringLiteral("QFrame#staffActionsSheet { background: %1; border-top-left-radius: 16px;"
                                 " border-top-right-radius: 16px; }")
                      .arg(cssColor(AppColors::getSurfaceColor())); });
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(16, 16, 16, 16);
    const QString name = account_ui::valueText(record, "first_name").value_or(QString()) + QLatin1Char(' ')
                         + account_ui::valueText(record, "last_name").value_or(QString());
    col->addWidget(account_ui::textLabel(this, name, 17, ThemeTextRole::Primary, true));
    // The lambda captures the constructor's locals by reference, so it must not be kept beyond the
    // constructor. The click handler copies the action word because the parameter it comes from is
    // gone by the time of a click.
    auto row = [&](const QString &objectName, char16_t glyph, const QString &label, const QColor &colour,
                   const QString &action) {
        auto *button = new QPushButton(literalButtonText(label), this);
        button->setObjectName(objectName);
        button->setProperty("kind", QStringLiteral("text"));
        button->setIcon(QIcon(AppIcons::pixmap(glyph, 22, colour)));
        button->setStyleSheet(QStringLiteral("text-align: left; padding: 10px; color: %1;").arg(cssColor(colour)));
        connect(button, &QPushButton::clicked, this, [this, action] { emit chosen(action); });
        col->addWidget(button);
    };
    row(QStringLiteral("editAction"), char16_t(0xe3c9), QStringLiteral("Edit"), AppColors::getTextPrimaryColor(),
        QStringLiteral("edit"));
    // The rule for the user's own record is kept by leaving these rows out; the request methods
    // below receive no isSelf.
    if (!isSelf) {
        // Both variants share one object name and the action "toggle"; toggleStaffStatus reads the
        // direction from the record again, through the same isActive.
        if (isActive(record))
            row(QStringLiteral("toggleAction"), char16_t(0xe034), QStringLiteral("Deactivate"),
                AppColors::getTextPrimaryColor(), QStringLiteral("toggle"));
        else
            row(QStringLiteral("toggleAction"), char16_t(0xe037), QStringLiteral("Activate"),
                AppColors::getTextPrimaryColor(), QStringLiteral("toggle"));
        row(QStringLiteral("deleteAction"), char16_t(0xe872), QStringLiteral("Delete"), QColor(0xE5, 0x39, 0x35),
            QStringLiteral("delete"));
    }
}

ModalOverlay *StaffActionsBottomSheet::show(QWidget *page, Json record, bool isSelf, Updated onStaffUpdated,
                                            Deleted onStaffDeleted)
{
    auto *sheet = new StaffActionsBottomSheet(record, isSelf);
    // The page may be destroyed while the sheet is open, so the callback holds it weakly and does
    // nothing once it is gone.
    QPointer<QWidget> anchor(page);
    ModalOverlay *overlay = BottomSheet::show(page, sheet, [anchor, record, onStaffUpdated, onStaffDeleted](
                                                               const QVariant &result) {
        if (!anchor)
            return;
        // A result without an action reads as an empty string, matches no branch and so changes
        // nothing.
        const QString action = result.toString();
        if (action == QLatin1String("edit")) {
            EditStaffDialog::open(anchor, record, [onStaffUpdated](const Json &saved) {
                if (!saved.is_null())
                    onStaffUpdated(saved);
            });
        } else if (action == QLatin1String("toggle")) {
            // The returned task is dropped on purpose of neither result nor wait: a QCoro task
            // starts at once and runs on without its handle.
            toggleStaffStatus(anchor, record, onStaffUpdated);
        } else if (action == QLatin1String("delete")) {
            deleteStaff(anchor, record, onStaffDeleted);
        }
    });
    connect(sheet, &StaffActionsBottomSheet::chosen, overlay, [overlay](const QString &action) { overlay->close(action); });
    return overlay;
}

QCoro::Task<void> StaffActionsBottomSheet::toggleStaffStatus(QWidget *anchor, Json record, Updated onStaffUpdated)
{
    QPointer<QWidget> guard(anchor);
    // Read before the try block because the catch block needs it to word the message.
    const bool active = isActive(record);
    try {
        const int64_t id = requireId(record);
        StaffService service;
        if (active)
            co_await service.deactivateStaff(id);
        else
            co_await service.activateStaff(id);
    } catch (...) {
        // A refusal the global handling has shown already gets no second
        // message; any other failure is told here, never hidden.
        if (guard && !toldGlobally(std::current_exception()))
            account_ui::showError(guard, (active ? QStringLiteral("Failed to deactivate staff member: ")
                                                 : QStringLiteral("Failed to activate staff member: "))
                                             + failure_text::textOf(std::current_exception()));
        co_return;
    }
    // The change is accepted by now, but with the page gone there is nobody to tell.
    if (!guard)
        co_return;
    // The new state is the old one flipped in the local copy, not read from an answer: true
    // becomes false, and a record without the flag gains it as true.
    record["is_active"] = !active;
    onStaffUpdated(record);
}

QCoro::Task<void> StaffActionsBottomSheet::deleteStaff(QWidget *anchor, Json record, Deleted onStaffDeleted)
{
    QPointer<QWidget> guard(anchor);
    // Declared outside the try block so that the accepted id can still be handed to onStaffDeleted
    // below.
    int64_t id = 0;
    try {
        id = requireId(record);
        // The temporary service lives until the whole co_await expression ends, so it stays valid
        // while the request is pending.
        co_await StaffService().deleteStaff(id);
    } catch (...) {
        if (guard && !toldGlobally(std::current_exception()))
            account_ui::showError(guard, QStringLiteral("Failed to delete staff member: ")
                                             + failure_text::textOf(std::current_exception()));
        co_return;
    }
    if (guard)
        onStaffDeleted(id);
}

}  // namespace quorvel
