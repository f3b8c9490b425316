#pragma once

#include "app/utils/json.h"

#include <QWidget>

#include <cstdint>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

class QLineEdit;
class QStackedWidget;
class QVBoxLayout;

namespace quorvel {

// The staff list of the owner's staff management page: search, refresh,
// add, and each member's actions. The page keeps its own copy of the list
// and patches it after each change the back end accepted.
class StaffManagementWidget : public QWidget {
    Q_OBJECT
public:
    // `selfId`: the signed-in user's id, whose record offers no deactivate
    // or delete.
    explicit StaffManagementWidget(std::optional<int64_t> selfId, QWidget *parent = nullptr);

    QCoro::Task<void> loadStaffMembers(bool forceRefresh = false);
    void showAddStaffDialog();
    void showStaffActions(const Json &record);
    void updateStaffInCache(const Json &record);
    void removeStaffFromCache(int64_t id);
    void setSearchText(const QString &text);

    const std::vector<Json> &staffMembers() const { return m_staff; }
    std::vector<Json> filteredStaffMembers() const;
    bool isLoading() const { return m_loading; }
    static QString fullName(const Json &record);

private:
    void rebuild();
    QWidget *buildStaffCard(const Json &record, QWidget *parent);

    std::optional<int64_t> m_selfId;
    std::vector<Json> m_staff;
    QString m_search;
    bool m_loading = false;
    bool m_loadedOnce = false;
    int m_loadGeneration = 0;
    QLineEdit *m_searchBox = nullptr;
    QStackedWidget *m_stack = nullptr;
    QVBoxLayout *m_list = nullptr;
};

}  // namespace quorvel
