/*
 * Presents the shared staff form for an existing record, which is moved through the constructor
 * into the base class.
 */
#include "app/screens/account/edit_staff_dialog.h"

namespace quorvel {

EditStaffDialog::EditStaffDialog(Json record, QWidget *parent) : StaffFormDialog(std::move(record), parent) {}

ModalOverlay *EditStaffDialog::open(QWidget *anchor, Json record, std::function<void(const Json &)> onSaved)
{
    return present(anchor, new EditStaffDialog(std::move(record)), std::move(onSaved));
}

}  // namespace quorvel
