/*
 * Builds the staff form and carries its input to the back end, creating a member when no record
 * was given and updating one otherwise. The presence of m_record picks the mode everywhere:
 * titles, the phone field, the request and the messages. Submitting and uploading a picture each
 * have a flag, and either one blocks submit() and shows the button as busy. On success the dialog
 * emits saved, which present() turns into closing the overlay with the record; on failure it stays
 * open with the input kept.
 */
#include "app/screens/account/staff_form_dialog.h"

#include "app/api/failure_text.h"
#include "app/api/staff_service.h"
#include "app/models/json_read.h"
#include "app/screens/account/account_ui.h"
#include "app/screens/account/picture_upload_field.h"
#include "app/theme/app_colors.h"
#include "app/theme/css_color.h"
#include "app/theme/theme_follow.h"
#include "app/utils/app_exception.h"
#include "app/utils/form_validators.h"
#include "app/widgets/app_icons.h"
#include "app/widgets/button_busy_ring.h"
#include "app/widgets/modal_overlay.h"
#include "app/widgets/themed_form_field.h"
#include "app/utils/field_limits.h"
#include "app/widgets/text_limit.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace quorvel {

// The record is moved into m_record, so the body must read the member; the parameter is left in a
// moved-from state.
StaffFormDialog::StaffFormDialog(std::optional<Json> record, QWidget *parent) : QFrame(parent), m_record(std::move(record))
{
    setObjectName(QStringLiteral("staffFormDialog"));
    setThemedStyleSheet(this, [=] { return QStringLiteral("QFrame#staffFormDialog { background: %1; border-radius: 16px; }")
                      .arg(cssColor(AppColors::getSurfaceColor())); });
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(20, 16, 20, 16);
    auto *head = new QHBoxLayout;
    head->addWidget(AppIcons::label(m_record ? char16_t(0xe3c9) : char16_t(0xe7fe), 24, AppColors::primary(), this));
    head->addWidget(account_ui::textLabel(this, m_record ? QStringLiteral("Edit Staff Member")
                                                         : QStringLiteral("Add New Staff Member"),
                                          18, ThemeTextRole::Primary, true),
                    1);
    QPushButton *close = account_ui::iconButton(this, AppIcons::close, ThemeTextRole::Secondary,
                                                QStringLiteral("Close"), 20);
    close->setObjectName(QStringLiteral("closeButton"));
    connect(close, &QPushButton::clicked, this, &StaffFormDialog::closeRequested);
    head->addWidget(close);
    outer->addLayout(head);

    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *body = new QWidget(scroll);
    auto *col = new QVBoxLayout(body);
    col->setContentsMargins(0, 8, 0, 8);
    col->setSpacing(12);
    // The phone number is asked for only when adding. In edit mode m_phone stays null, and code
    // that walks the fields has to allow for that.
    if (!m_record) {
        ThemedFormField::Options phone;
        phone.label = QStringLiteral("Phone Number *");
        phone.hint = QStringLiteral("e.g., +1234567890");
        phone.icon = char16_t(0xe0cd);
        phone.validator = [](const QString &t) { return FormValidators::validatePhoneNumber(t); };
        m_phone = new ThemedFormField(phone, body);
        m_phone->setObjectName(QStringLiteral("phoneField"));
        col->addWidget(m_phone);
    }
    ThemedFormField::Options first;
    first.label = QStringLiteral("First Name *");
    first.hint = QStringLiteral("Enter first name");
    first.icon = AppIcons::person;
    first.validator = [](const QString &t) { return FormValidators::validateName(t, QStringLiteral("First name")); };
    ThemedFormField::Options last;
    last.label = QStringLiteral("Last Name (Optional)");
    last.hint = QStringLiteral("Enter last name");
    last.icon = AppIcons::person;
    last.validator = [](const QString &t) { return FormValidators::validateOptionalName(t); };
    // Values the record lacks start as empty text. m_pictureUrl is filled here so that saving
    // without touching the picture sends the existing one again.
    if (m_record) {
        first.initialValue = account_ui::valueText(*m_record, "first_name").value_or(QString());
        last.initialValue = account_ui::valueText(*m_record, "last_name").value_or(QString());
        m_pictureUrl = account_ui::valueText(*m_record, "profile_picture");
    }
    m_first = new ThemedFormField(first, body);
    m_first->setObjectName(QStringLiteral("firstNameField"));
    m_last = new ThemedFormField(last, body);
    m_last->setObjectName(QStringLiteral("lastNameField"));
    // The limits are looked up under the same keys that the record uses for these two values.
    TextLimit::apply(m_first->lineEdit(), FieldLimits::forKey("first_name"));
    TextLimit::apply(m_last->lineEdit(), FieldLimits::forKey("last_name"));
    col->addWidget(m_first);
    col->addWidget(m_last);
    col->addWidget(account_ui::textLabel(body, QStringLiteral("Profile Picture (Optional)"), 13,
                                         ThemeTextRole::Primary, true));
    m_picture = makePictureUploadField({QStringLiteral("Add Profile Picture"), QStringLiteral("Replace Picture"),
                                        QStringLiteral("Uploading..."), m_pictureUrl.value_or(QString())},
                                       body);
    col->addWidget(m_picture);
    col->addStretch(1);
    // The body gets its layout and fields before it is handed over, as the QScrollArea
    // documentation asks for the layout to be in place by then. The scroll area then owns it.
    scroll->setWidget(body);
    outer->addWidget(scroll, 1);

    auto *buttons = new QHBoxLayout;
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_cancel->setObjectName(QStringLiteral("cancelButton"));
    m_cancel->setProperty("kind", QStringLiteral("outlined"));
    m_submit = new QPushButton(m_record ? QStringLiteral("Update Staff") : QStringLiteral("Create Staff"), this);
    m_submit->setObjectName(QStringLiteral("submitButton"));
    buttons->addWidget(m_cancel, 1);
    m_submitRing = new ButtonBusyRing(m_submit, Qt::white);
    buttons->addWidget(m_submit, 1);
    outer->addLayout(buttons);

    connect(m_cancel, &QPushButton::clicked, this, &StaffFormDialog::closeRequested);
    connect(m_submit, &QPushButton::clicked, this, [this] { submit(); });
    // While an upload runs the picture's address is not settled yet, so m_uploading holds back
    // submit() until the upload ends or delivers an image.
    connect(m_picture, &PictureUploadField::uploadStarted, this, [this] {
        m_uploading = true;
        refreshButtons();
    });
    connect(m_picture, &PictureUploadField::uploadEnded, this, [this] {
        m_uploading = false;
        refreshButtons();
    });
    connect(m_picture, &PictureUploadField::imageUploaded, this, [this](const QString &url) {
        // An empty address means there is no picture, and is stored as nullopt. submit() turns
        // nullopt back into an empty string for the request.
        m_pictureUrl = url.isEmpty() ? std::nullopt : std::optional<QString>(url);
        m_uploading = false;
        refreshButtons();
    });
    // Has to come after m_cancel, m_submit and m_submitRing are created, because refreshButtons()
    // uses them without a null check.
    refreshButtons();
}

// Derives the state of both buttons from the two flags, so each change of m_submitting or
// m_uploading is followed by a call here, except just before the dialog closes.
void StaffFormDialog::refreshButtons()
{
    // Cancel is locked only during the request; a running upload can still be abandoned by
    // cancelling the dialog.
    m_cancel->setEnabled(!m_submitting);
    const QString label = isEditing() ? QStringLiteral("Update Staff") : QStringLiteral("Create Staff");
    m_submitRing->setBusy(m_submitting || m_uploading, label);
}

QCoro::Task<void> StaffFormDialog::submit()
{
    // submit() is public and can be called without the button, so it checks the flags itself. This
    // keeps a second call from sending the same change twice.
    if (m_submitting || m_uploading)
        co_return;
    bool valid = true;
    // The loop does not stop at the first invalid field, so each one present is validated in the
    // same pass. validate() gives a true value when there is an error, not when the field is fine.
    for (ThemedFormField *field : {m_phone, m_first, m_last}) {
        if (field && field->validate())
            valid = false;
    }
    if (!valid)
        co_return;
    // The dialog can be destroyed while the request is pending. After the co_await this pointer
    // has to be checked before any member is touched.
    QPointer<StaffFormDialog> self(this);
    m_submitting = true;
    refreshButtons();
    // The input is copied into the coroutine before it suspends, so the request does not depend on
    // the fields staying alive.
    const QString first = m_first->text().trimmed();
    const QString last = m_last->text().trimmed();
    const QString picture = m_pictureUrl.value_or(QString());
    StaffService service;
    try {
        Json answer;
        if (m_record) {
            // A record without an id yields a null Json here, which fails the integer check and
            // ends in the catch block below before anything is sent.
            const std::optional<int64_t> id = json_read::exactInteger(m_record->value("id", Json()));
            if (!id)
                throw AppException(QStringLiteral("The staff member has no valid id"));
            // The owner's record keeps its role; everybody else is staff.
            const Json *role = json_read::find(*m_record, "role");
            // Only the exact string "owner" counts; a role that is missing or not a string is sent
            // as "admin".
            const bool owner = role && role->is_string() && role->get<std::string>() == "owner";
            const QString sentRole = owner ? QStringLiteral("owner") : QStringLiteral("admin");
            answer = co_await service.updateStaff(first, last, picture, *id, sentRole);
        } else {
            // Creating leaves an empty last name out as nullopt, whereas the update above passes
            // the empty string itself, for example when the user has cleared the field.
            std::optional<QString> lastName;
            if (!last.isEmpty())
                lastName = last;
            const QString phone = m_phone->text().trimmed();
            answer = co_await service.createStaff(first, lastName, phone, picture);
        }
        if (!self)
            co_return;
        account_ui::showSuccess(this, m_record ? QStringLiteral("Staff member updated successfully")
                                               : QStringLiteral("Staff member created successfully"));
        // Reset before the signal, because saved makes the overlay close and the dialog must not
        // be touched afterwards. The answer is a local of the coroutine, so the reference passed
        // to the slots stays valid during the emit.
        m_submitting = false;
        emit saved(answer);
        co_return;
    } catch (...) {
        // The same handler serves a refused request and the invalid id thrown above. With the
        // dialog gone the failure is dropped, as there is no widget left to show it on.
        if (self)
            account_ui::showError(this, (m_record ? QStringLiteral("Error updating staff member: ")
                                                  : QStringLiteral("Error creating staff member: "))
                                            + failure_text::textOf(std::current_exception()));
    }
    if (!self)
        co_return;
    // Reached only after a failure: the buttons are released so that the user can correct the
    // input and try again.
    m_submitting = false;
    refreshButtons();
}

ModalOverlay *StaffFormDialog::present(QWidget *anchor, StaffFormDialog *dialog,
                                       std::function<void(const Json &)> onSaved)
{
    // 90 % of the window wide, centred, between 200 px and 85 % of the
    // window high.
    ModalOverlay::Options options;
    // Lifts the fixed width cap so that the share below alone decides the width.
    options.maxContentWidth = QWIDGETSIZE_MAX;
    options.widthShare = ModalOverlay::fixedShare(0.9);
    options.fitScrolledContent = true;
    // In a window 800 px high the dialog may grow to 680 px; beyond that the form scrolls between
    // its head and its buttons.
    options.maxHeightShare = 0.85;
    options.minContentHeight = 200;
    options.barrierDismissible = false;
    // Closing without a value gives an invalid QVariant, and onSaved is not called. A saved record
    // arrives as JSON text and is parsed back. A null answer travels as the text "null", which is
    // a valid result, so onSaved can receive a null Json and has to allow for it.
    ModalOverlay *overlay = ModalOverlay::open(anchor, dialog, options, [onSaved](const QVariant &result) {
        if (result.isValid() && onSaved)
            onSaved(Json::parse(result.toString().toStdString()));
    });
    // Both connections use the overlay as context, so they end with it and the captured pointer is
    // not used after its destruction.
    connect(dialog, &StaffFormDialog::closeRequested, overlay, [overlay] { overlay->close(); });
    connect(dialog, &StaffFormDialog::saved, overlay,
            [overlay](const Json &record) { overlay->close(QString::fromStdString(record.dump())); });
    return overlay;
}

}  // namespace quorvel
