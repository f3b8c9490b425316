#pragma once

#include <QWidget>

#include <cstdint>
#include <optional>

namespace quorvel {

class StaffManagementWidget;

// "Staff Management": the owner's list of staff members, with "Add Staff
// Member" and a refresh in the bar.
class StaffManagementScreen : public QWidget {
    Q_OBJECT
public:
    // The signed-in user's id from the preferences.
    explicit StaffManagementScreen(QWidget *parent = nullptr);
    StaffManagementScreen(std::optional<int64_t> selfId, QWidget *parent);

    StaffManagementWidget *body() const { return m_body; }

private:
    StaffManagementWidget *m_body = nullptr;
};

}  // namespace quorvel
