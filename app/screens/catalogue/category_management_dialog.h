#pragma once

#include "app/api/category_service.h"
#include "app/utils/json.h"

#include <QFrame>
#include <QList>
#include <QPointer>

#include <qcoro/qcorotask.h>

#include <optional>

class QLineEdit;
class QPushButton;
class QVBoxLayout;
class QLabel;

namespace quorvel {

class BusyIndicator;
class MenuProvider;
class ModalOverlay;

// The menu's categories: add by name, rename in place (one row at a time),
// delete after a confirmation, and drag rows by their handle, then "Save
// Order". Creations, renamings and deletions go to the back end at once and
// into the menu state, so the menu screen's category panel follows.
class CategoryManagementDialog : public QFrame {
    Q_OBJECT
public:
    explicit CategoryManagementDialog(MenuProvider &menu, QWidget *parent = nullptr);

    static ModalOverlay *open(QWidget *anchor, MenuProvider &menu);

    // The rows shown (working list), for tests.
    const QList<Json> &workingList() const { return m_working; }
    bool isBusy() const { return m_busy; }
    std::optional<int64_t> editingId() const { return m_editingId; }

    QCoro::Task<void> loadCategories();
    QCoro::Task<void> createCategory();
    QCoro::Task<void> updateCategory(int64_t id, QString name);
    void deleteCategory(int64_t id);
    QCoro::Task<void> saveReorder();
    void startEditing(int64_t id, const QString &name);
    void cancelEditing();
    // Moves a row as a drop does (positions counted before the row is taken out).
    void moveRow(int oldIndex, int targetIndex);

    // Where a dropped row lands: the target lowered by one when it lies after
    // the old place.
    static int dropIndex(int oldIndex, int targetIndex);
    // The message for a failed create or rename.
    static QString mapError(const QString &failure, const QString &prefix);
    // Records sorted by "order" (missing = 0), then "id".
    static QList<Json> sortedWorkingList(const QList<Json> &categories);

signals:
    void closeRequested();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void rebuild();
    void rebuildWorkingList();
    void showSnackBar(const QString &text, bool isError);
    void setBusy(bool on);
    QCoro::Task<void> runDelete(int64_t id);
    QWidget *buildRow(int index, const Json &category);

    MenuProvider &m_menu;
    CategoryService m_service;
    bool m_busy = false;
    std::optional<int64_t> m_editingId;
    QString m_renameText;
    QList<Json> m_working;
    int m_dragRow = -1;
    QList<QWidget *> m_rows;

    QLineEdit *m_newName = nullptr;
    QPushButton *m_addButton = nullptr;
    BusyIndicator *m_addSpinner = nullptr;
    QVBoxLayout *m_content = nullptr;
    QPushButton *m_saveOrder = nullptr;
    QLineEdit *m_renameField = nullptr;
    QPushButton *m_renameCheck = nullptr;
};

}  // namespace quorvel
