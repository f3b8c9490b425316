/*
 * Shows the signed-in user's record in one set of fields that serves both viewing and editing.
 * loadUserData awaits the provider, and fillFromRecord copies the record into the fields and keeps
 * the same values as the baseline for hasChanges. Edits to the names or the picture rebuild the
 * avatar and emit changesDetected. save() validates, awaits the update, writes the result into the
 * provider and moves the baseline. The widget only asks for a change of mode through
 * editModeChangeRequested; setEditing carries it out. Both coroutines watch themselves through a
 * QPointer, because the widget may be destroyed while they wait.
 */
#include "app/screens/account/profile_edit_widget.h"

#include "app/api/failure_text.h"
#include "app/providers/user_provider.h"
#include "app/screens/account/account_ui.h"
#include "app/screens/account/picture_upload_field.h"
#include "app/theme/app_colors.h"
#include "app/theme/theme_follow.h"
#include "app/utils/form_validators.h"
#include "app/widgets/app_icons.h"
#include "app/widgets/profile_avatar.h"
#include "app/widgets/themed_form_field.h"
#include "app/utils/field_limits.h"
#include "app/widgets/text_limit.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace quorvel {

ProfileEditWidget::ProfileEditWidget(UserProvider &users, QWidget *parent) : EditableForm(parent), m_users(users)
{
    setObjectName(QStringLiteral("profileEditWidget"));
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    m_stack = new QStackedWidget(this);
    col->addWidget(m_stack, 1);

    // The loading page must be added first: loadUserData selects the pages by number, 0 for
    // loading and 1 for the form.
    m_stack->addWidget(account_ui::loadingPage(m_stack));

    QScrollArea *scroll = account_ui::scrollArea(m_stack);
    auto *content = new QWidget(scroll);
    auto *contentCol = new QVBoxLayout(content);
    contentCol->setContentsMargins(16, 16, 16, 16);
    QFrame *card = account_ui::card(content);
    card->setMaximumWidth(720);
    auto *cardCol = new QVBoxLayout(card);
    cardCol->setContentsMargins(20, 20, 20, 20);
    cardCol->setSpacing(14);
    cardCol->addWidget(account_ui::textLabel(card, QStringLiteral("Profile Picture"), 16,
                                             ThemeTextRole::Primary, true));
    auto *pictureRow = new QHBoxLayout;
    // This inner layout keeps the avatar's place in the row, so rebuildAvatar can add a new one
    // there and the picture control stays to its right.
    m_avatarBox = new QVBoxLayout;
    pictureRow->addLayout(m_avatarBox);
    m_picture = makePictureUploadField({QStringLiteral("Add Photo"), QStringLiteral("Change Photo"),
                                        QStringLiteral("Uploading..."), QString()},
                                       card);
    pictureRow->addWidget(m_picture, 1, Qt::AlignVCenter);
    cardCol->addLayout(pictureRow);

    ThemedFormField::Options first;
    first.label = QStringLiteral("First Name");
    first.icon = AppIcons::person;
    first.validator = [](const QString &t) { return FormValidators::validateName(t, QStringLiteral("First name")); };
    first.onChanged = [this](const QString &) {
        rebuildAvatar();
        checkForChanges();
    };
    m_first = new ThemedFormField(first, card);
    m_first->setObjectName(QStringLiteral("firstNameField"));
    // The copy also takes over the icon and onChanged, so typing in either name field redraws the
    // avatar and checks for changes.
    ThemedFormField::Options last = first;
    last.label = QStringLiteral("Last Name");
    last.validator = [](const QString &t) { return FormValidators::validateOptionalName(t); };
    m_last = new ThemedFormField(last, card);
    m_last->setObjectName(QStringLiteral("lastNameField"));
    TextLimit::apply(m_first->lineEdit(), FieldLimits::forKey("first_name"));
    TextLimit::apply(m_last->lineEdit(), FieldLimits::forKey("last_name"));
    // The phone number is for display only: setEditing never enables the field and save() doesn't
    // send it.
    ThemedFormField::Options phone;
    phone.label = QStringLiteral("Phone Number");
    phone.hint = QStringLiteral("Phone number cannot be changed");
    phone.icon = char16_t(0xe0cd);
    phone.enabled = false;
    m_phone = new ThemedFormField(phone, card);
    m_phone->setObjectName(QStringLiteral("phoneField"));
    cardCol->addWidget(m_first);
    cardCol->addWidget(m_last);
    cardCol->addWidget(m_phone);
    // Only a vertical alignment: the card takes the width up to its maximum
    // (a horizontal one would hold it to its size hint) and keeps to the left
    // beyond it.
    contentCol->addWidget(card, 0, Qt::AlignTop);
    card->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Maximum);
    contentCol->addStretch(1);
    scroll->setWidget(content);
    m_stack->addWidget(scroll);

    const account_ui::ActionBar actions = account_ui::actionBar(this, QStringLiteral("profileActionBar"), QStringLiteral("Save Changes"));
    m_bar = actions.bar;
    m_cancel = actions.cancel;
    m_save = actions.save;
    col->addWidget(m_bar);

    connect(m_cancel, &QPushButton::clicked, this, [this] {
        // Leaving edit mode is requested first, then the reload puts the record's values back over
        // the entries typed so far.
        emit editModeChangeRequested(false);
        loadUserData();
    });
    connect(m_save, &QPushButton::clicked, this, [this] { save(); });
    connect(m_picture, &PictureUploadField::uploadStarted, this, [this] {
        m_isUploading = true;
        refreshBar();
    });
    connect(m_picture, &PictureUploadField::uploadEnded, this, [this] {
        m_isUploading = false;
        refreshBar();
    });
    connect(m_picture, &PictureUploadField::imageUploaded, this, [this](const QString &url) {
        // An empty address means the picture was removed. It is stored as no value, as
        // fillFromRecord does, because an optional holding "" would differ from an empty one and
        // count as a change.
        m_pictureUrl = url.isEmpty() ? std::nullopt : std::optional<QString>(url);
        m_isUploading = false;
        rebuildAvatar();
        refreshBar();
        checkForChanges();
    });
    connect(&m_users, &UserProvider::changed, this, [this] {
        // While the user is editing, a refill would overwrite the entries. During a load it is not
        // needed, since loadUserData fills the form itself.
        if (!m_editing && !m_isLoading && m_users.userData())
            fillFromRecord();
    });

    // These calls need the fields, the picture control and the bar to exist, so they stay at the
    // end. The load is started without being awaited, and the constructor returns while the
    // loading page is showing.
    setEditing(false);
    rebuildAvatar();
    loadUserData();
}

// Switches the same widgets between the two modes. It neither resets the entries nor emits a
// signal, so it can be called in answer to editModeChangeRequested without starting a loop.
void ProfileEditWidget::setEditing(bool editing)
{
    m_editing = editing;
    m_first->lineEdit()->setEnabled(editing);
    m_last->lineEdit()->setEnabled(editing);
    m_picture->setVisible(editing);
    m_bar->setVisible(editing);
    refreshBar();
}

QCoro::Task<void> ProfileEditWidget::loadUserData()
{
    QPointer<ProfileEditWidget> self(this);
    // Stays true across the wait, which makes save() refuse and keeps the provider's change signal
    // from refilling the form.
    m_isLoading = true;
    m_stack->setCurrentIndex(0);
    try {
        co_await m_users.loadCurrentUser();
        // The widget may have been destroyed during the wait, so no member may be touched before
        // this check.
        if (!self)
            co_return;
        fillFromRecord();
    } catch (...) {
        if (self)
            account_ui::showError(this, QStringLiteral("Failed to load user data: ")
                                            + failure_text::textOf(std::current_exception()));
    }
    if (!self)
        co_return;
    // Reached after a failed load too, so the loading page doesn't stay up behind the error
    // message.
    m_isLoading = false;
    m_stack->setCurrentIndex(1);
}

void ProfileEditWidget::fillFromRecord()
{
    const std::optional<Json> &record = m_users.userData();
    if (!record)
        return;
    m_first->setText(account_ui::valueText(*record, "first_name").value_or(QString()));
    m_last->setText(account_ui::valueText(*record, "last_name").value_or(QString()));
    m_phone->setText(account_ui::valueText(*record, "phone_number").value_or(QString()));
    m_pictureUrl = account_ui::valueText(*record, "profile_picture");
    if (m_pictureUrl && m_pictureUrl->isEmpty())
        m_pictureUrl.reset();
    m_picture->setCurrentUrl(m_pictureUrl.value_or(QString()));
    // The baseline is read back from the fields, not from the record, so if a field alters the
    // text it is given, that alone doesn't count as an edit.
    m_loadedFirst = m_first->text();
    m_loadedLast = m_last->text();
    m_loadedPicture = m_pictureUrl;
    m_loadedOnce = true;
    rebuildAvatar();
    checkForChanges();
}

bool ProfileEditWidget::hasChanges() const
{
    // Before the first fill there is no baseline to compare with. Afterwards, with "Ann" loaded,
    // typing "Ann " is no change because the entry is trimmed first.
    if (!m_loadedOnce)
        return false;
    return m_first->text().trimmed() != m_loadedFirst || m_last->text().trimmed() != m_loadedLast
        || m_pictureUrl != m_loadedPicture;
}

void ProfileEditWidget::checkForChanges()
{
    emit changesDetected(hasChanges());
}

void ProfileEditWidget::rebuildAvatar()
{
    if (m_avatar)
        m_avatar->deleteLater();
    m_avatar = new ProfileAvatar(m_pictureUrl.value_or(QString()), m_first->text().trimmed(),
                                 m_last->text().trimmed(), 80, true, this);
    m_avatar->setObjectName(QStringLiteral("profileAvatar"));
    m_avatarBox->addWidget(m_avatar);
}

void ProfileEditWidget::refreshBar()
{
    // Saving waits for an upload because the new picture's address is not known until it ends. If
    // both flags are set, the upload's text is the one shown.
    m_save->setEnabled(!m_isSaving && !m_isUploading);
    m_save->setText(m_isUploading ? QStringLiteral("Uploading...")
                                  : (m_isSaving ? QStringLiteral("Saving...") : QStringLiteral("Save Changes")));
}

QCoro::Task<bool> ProfileEditWidget::save()
{
    if (m_isLoading || m_isSaving)
        co_return false;
    // Both fields are validated before either result is tested; calling validate() inside the
    // condition would skip the last name whenever the first name fails.
    const bool firstOk = !m_first->validate().has_value();
    const bool lastOk = !m_last->validate().has_value();
    if (!firstOk || !lastOk)
        co_return false;
    QPointer<ProfileEditWidget> self(this);
    m_isSaving = true;
    refreshBar();
    // Copies are taken before the wait so that the provider's record and the baseline later get
    // exactly what was sent. Anything typed in the meantime then still shows as a change.
    const QString first = m_first->text().trimmed();
    const QString last = m_last->text().trimmed();
    const std::optional<QString> picture = m_pictureUrl;
    bool saved = false;
    try {
        // A missing picture is sent as an empty string.
        co_await m_users.updateCurrentUser(first, last, picture.value_or(QString()));
        saved = true;
    } catch (...) {
        if (self)
            account_ui::showError(this, QStringLiteral("Failed to update profile: ")
                                            + failure_text::textOf(std::current_exception()));
    }
    // With the widget gone, only the local result can still be used, and the caller learns whether
    // the update went through.
    if (!self)
        co_return saved;
    if (saved) {
        m_users.updateUserDataFields(first, last, picture);
        // What was saved is now what the form compares against.
        m_loadedFirst = first;
        m_loadedLast = last;
        m_loadedPicture = picture;
        account_ui::showSuccess(this, QStringLiteral("Profile updated successfully"));
        emit editModeChangeRequested(false);
        checkForChanges();
    }
    // Cleared after success and failure alike, so the button works again. After a failure no mode
    // change is requested and the entries stay for another try.
    m_isSaving = false;
    refreshBar();
    co_return saved;
}

}  // namespace quorvel
