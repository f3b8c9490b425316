#pragma once

#include "app/models/expense_item.h"
#include "app/utils/json.h"

#include <QWidget>

#include <qcoro/qcorotask.h>

#include <optional>

class QButtonGroup;
class QLabel;
class QLineEdit;
class QPushButton;

namespace quorvel {

class ButtonBusyRing;
class ExpenseProvider;
class SnackBarHost;

// Creates or edits one expense item: name, measurement unit, optional
// category id. Leaves with `finished(true)` after a successful save; a result
// arriving after the form closed changes nothing.
class ExpenseItemFormScreen : public QWidget {
    Q_OBJECT
public:
    ExpenseItemFormScreen(ExpenseProvider *expenses, std::optional<ExpenseItem> item, QWidget *parent = nullptr);
    ~ExpenseItemFormScreen() override;

    // The rules of the two fields: the refusal, or none.
    static std::optional<QString> nameRefusal(const QString &text);
    // Empty: no category; else an optional sign and digits.
    static std::optional<QString> categoryRefusal(const QString &text, std::optional<int64_t> *category = nullptr);

    QLineEdit *nameField() const { return m_name; }
    QLineEdit *categoryField() const { return m_category; }
    void chooseUnit(const QString &unit);
    QCoro::Task<bool> save();
    // Closes the form; `finished` tells whether it was saved.
    void leave(bool saved);
    bool isSaving() const { return m_saving; }
    SnackBarHost *snackBars();

signals:
    void finished(bool saved);

private:
    void message(const QString &text, bool success);

    ExpenseProvider *m_expenses;
    std::optional<ExpenseItem> m_item;
    bool m_saving = false;
    bool m_left = false;
    QLineEdit *m_name = nullptr;
    QLabel *m_nameError = nullptr;
    QButtonGroup *m_units = nullptr;
    QLineEdit *m_category = nullptr;
    QLabel *m_categoryError = nullptr;
    QPushButton *m_saveButton = nullptr;
    ButtonBusyRing *m_saveRing = nullptr;
    SnackBarHost *m_ownSnackBars = nullptr;
};

}  // namespace quorvel
