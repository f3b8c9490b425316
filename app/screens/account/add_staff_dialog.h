#pragma once

#include "app/screens/account/staff_form_dialog.h"

namespace quorvel {

// Creates a staff member: phone number, names and picture.
class AddStaffDialog : public StaffFormDialog {
    Q_OBJECT
public:
    explicit AddStaffDialog(QWidget *parent = nullptr);

    // Shows the dialog over `anchor`; `onSaved` receives the created record.
    static ModalOverlay *open(QWidget *anchor, std::function<void(const Json &)> onSaved);
};

}  // namespace quorvel
