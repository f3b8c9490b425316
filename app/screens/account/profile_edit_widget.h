/*
 * Declares an edit form that works on a user provider held by reference and keeps name and picture
 * values of its own beside the controls. Saving and loading are coroutines, so a caller awaits the
 * result of save() and can read the state flags in the meantime.
 */
#pragma once

#include "app/screens/account/editable_form.h"

#include <QPointer>
#include <optional>

class QLabel;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

namespace quorvel {

class PictureUploadField;
class ProfileAvatar;
class ThemedFormField;
class UserProvider;

// The signed-in user's names and picture; the phone number is shown but
// never editable. Saves through UserProvider (users/update_me/).
class ProfileEditWidget : public EditableForm {
    Q_OBJECT
public:
    explicit ProfileEditWidget(UserProvider &users, QWidget *parent = nullptr);

    void setEditing(bool editing) override;
    bool isEditing() const override { return m_editing; }
    QCoro::Task<bool> save() override;

    bool hasChanges() const;
    bool isSaving() const { return m_isSaving; }
    std::optional<QString> profilePictureUrl() const { return m_pictureUrl; }
    PictureUploadField *pictureField() const { return m_picture; }

private:
    QCoro::Task<void> loadUserData();
    void fillFromRecord();
    void checkForChanges();
    void rebuildAvatar();
    void refreshBar();

    // Held by reference: the provider must outlive this widget.
    UserProvider &m_users;
    QStackedWidget *m_stack = nullptr;
    ThemedFormField *m_first = nullptr;
    ThemedFormField *m_last = nullptr;
    ThemedFormField *m_phone = nullptr;
    QVBoxLayout *m_avatarBox = nullptr;
    // Turns null by itself when the avatar is deleted, unlike the raw pointers around it.
    QPointer<ProfileAvatar> m_avatar;
    PictureUploadField *m_picture = nullptr;
    QWidget *m_bar = nullptr;
    QPushButton *m_save = nullptr;
    QPushButton *m_cancel = nullptr;

    bool m_editing = false;
    bool m_isLoading = false;
    bool m_isSaving = false;
    bool m_isUploading = false;
    bool m_loadedOnce = false;
    // Unset and empty are different values here, so test has_value() before reading the text.
    std::optional<QString> m_pictureUrl;
    QString m_loadedFirst;
    QString m_loadedLast;
    std::optional<QString> m_loadedPicture;
};

}  // namespace quorvel
