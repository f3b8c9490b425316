/*
 * Presents the shared staff form without a starting record, the difference from the dialog that
 * edits one.
 */
#include "app/screens/account/add_staff_dialog.h"

namespace quorvel {

AddStaffDialog::AddStaffDialog(QWidget *parent) : StaffFormDialog(std::nullopt, parent) {}

ModalOverlay *AddStaffDialog::open(QWidget *anchor, std::function<void(const Json &)> onSaved)
{
    return present(anchor, new AddStaffDialog, std::move(onSaved));
}

}  // namespace quorvel
