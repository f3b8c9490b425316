#pragma once

#include "app/utils/json.h"

#include <QFrame>

#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

class QPushButton;

namespace quorvel {

class ButtonBusyRing;
class ModalOverlay;
class PictureUploadField;
class ThemedFormField;

// The form shared by the add and edit dialogs of staff management
// (AddStaffDialog, EditStaffDialog). Adding asks for the phone number, names
// and picture; editing changes the names and picture. The dialog closes with
// the back end's record only after it accepted the change.
class StaffFormDialog : public QFrame {
    Q_OBJECT
public:
    bool isEditing() const { return m_record.has_value(); }
    ThemedFormField *phoneField() const { return m_phone; }
    ThemedFormField *firstNameField() const { return m_first; }
    ThemedFormField *lastNameField() const { return m_last; }
    PictureUploadField *pictureField() const { return m_picture; }
    QPushButton *submitButton() const { return m_submit; }
    QCoro::Task<void> submit();

signals:
    void saved(const Json &record);
    void closeRequested();

protected:
    // No record: "Add New Staff Member"; a record: "Edit Staff Member".
    explicit StaffFormDialog(std::optional<Json> record, QWidget *parent = nullptr);

    // Shows `dialog` over `anchor`; `onSaved` receives the saved record.
    static ModalOverlay *present(QWidget *anchor, StaffFormDialog *dialog, std::function<void(const Json &)> onSaved);

private:
    void refreshButtons();

    std::optional<Json> m_record;
    ThemedFormField *m_phone = nullptr;
    ThemedFormField *m_first = nullptr;
    ThemedFormField *m_last = nullptr;
    PictureUploadField *m_picture = nullptr;
    QPushButton *m_cancel = nullptr;
    QPushButton *m_submit = nullptr;
    ButtonBusyRing *m_submitRing = nullptr;
    std::optional<QString> m_pictureUrl;
    bool m_submitting = false;
    bool m_uploading = false;
};

}  // namespace quorvel
