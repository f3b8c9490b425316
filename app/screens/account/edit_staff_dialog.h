#pragma once

#include "app/screens/account/staff_form_dialog.h"

namespace quorvel {

// Changes a staff member's names and picture, starting from their record.
class EditStaffDialog : public StaffFormDialog {
    Q_OBJECT
public:
    explicit EditStaffDialog(Json record, QWidget *parent = nullptr);

    // Shows the dialog for `record` over `anchor`; `onSaved` receives the
    // updated record.
    static ModalOverlay *open(QWidget *anchor, Json record, std::function<void(const Json &)> onSaved);
};

}  // namespace quorvel
