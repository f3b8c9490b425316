#pragma once

#include "app/utils/json.h"

#include <QFrame>

#include <cstdint>
#include <functional>

#include <qcoro/qcorotask.h>

namespace quorvel {

class ModalOverlay;

// The actions for one staff member: Edit, Deactivate/Activate and Delete.
// The sheet closes first; the page hears of a change only once the back end
// accepted it. The signed-in user's own record offers no deactivate or
// delete, so nobody locks themselves out.
class StaffActionsBottomSheet : public QFrame {
    Q_OBJECT
public:
    using Updated = std::function<void(const Json &)>;
    using Deleted = std::function<void(int64_t)>;

    StaffActionsBottomSheet(Json record, bool isSelf, QWidget *parent = nullptr);

    static ModalOverlay *show(QWidget *page, Json record, bool isSelf, Updated onStaffUpdated, Deleted onStaffDeleted);

    // The requests, also run by the sheet's rows after it closed. `anchor`
    // carries the failure message.
    static QCoro::Task<void> toggleStaffStatus(QWidget *anchor, Json record, Updated onStaffUpdated);
    static QCoro::Task<void> deleteStaff(QWidget *anchor, Json record, Deleted onStaffDeleted);

signals:
    void chosen(const QString &action);  // "edit", "toggle", "delete"
};

}  // namespace quorvel
