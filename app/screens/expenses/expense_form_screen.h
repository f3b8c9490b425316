#pragma once

#include "app/models/expense.h"
#include "app/utils/json.h"

#include <QDate>
#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QStackedWidget;
class QPlainTextEdit;
class QPushButton;

namespace quorvel {

class ButtonBusyRing;
class ExpenseProvider;
class ExpenseReportProvider;
class ImagePicker;
class NetworkImage;
class SnackBarHost;

// Records a new expense or changes one: item (with a quick add), quantity,
// amount, date, payment mode, vendor, description and a receipt picture that
// is uploaded as soon as it is picked. The page leaves only after a
// successful save or on "Discard"; a refused or failed save keeps every entry.
class ExpenseFormScreen : public QWidget {
    Q_OBJECT
public:
    struct Deps {
        ExpenseProvider *expenses = nullptr;
        ExpenseReportProvider *report = nullptr;
        std::shared_ptr<ImagePicker> picker;  // none: the desktop file dialog
    };

    // Reaches the holders through the root view.
    explicit ExpenseFormScreen(std::optional<Expense> expense = std::nullopt, QWidget *parent = nullptr);
    ExpenseFormScreen(Deps deps, std::optional<Expense> expense, QWidget *parent = nullptr);
    ~ExpenseFormScreen() override;

    // Pushes the form over `from`'s navigator; `onClosed(true)` after a save.
    static void open(QWidget *from, std::optional<Expense> expense, std::function<void(bool saved)> onClosed);
    // Makes open() the expenses list's form opener, and the expense items
    // screen its items opener.
    static void install();

    // "Quantity is required", "Quantity must be greater than 0" (finite and
    // above 0 once rounded to two decimals), or none.
    static std::optional<QString> numberRefusal(const QString &text, const QString &field);
    // The number as sent: two decimals.
    static QString twoDecimals(double value);

    // State and actions, as the controls use them.
    bool isEditing() const { return m_expense.has_value(); }
    std::optional<int64_t> selectedItemId() const { return m_itemId; }
    std::optional<QString> receiptUrl() const { return m_receiptUrl; }
    bool isSaving() const { return m_saving; }
    bool isUploading() const { return m_uploading; }
    bool hasActualChanges() const;
    void selectItem(int64_t id);
    void setExpenseDate(const QDate &date);
    void setPaymentMode(const QString &code);
    QCoro::Task<bool> saveExpense();
    // The back action: leaves at once without changes, else asks.
    void requestLeave();
    void pickImage(bool camera);
    void removeImage();
    QCoro::Task<void> uploadImage(QString file);
    void showAddItemDialog();
    QLineEdit *quantityField() const { return m_quantity; }
    QLineEdit *amountField() const { return m_amount; }
    QLineEdit *vendorField() const { return m_vendor; }
    QPlainTextEdit *descriptionField() const { return m_description; }
    // The last body sent (for tests).
    const Json &lastBody() const { return m_lastBody; }
    SnackBarHost *snackBars();

signals:
    // The page is leaving; `saved` after a successful save.
    void finished(bool saved);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void leave(bool saved);
    void rebuildItems();
    void renderReceipt();
    void renderSaveButton();
    bool validate();
    Json buildBody(double quantity, double amount) const;
    void message(const QString &text, bool success, int durationMs);
    QCoro::Task<void> addItem(QString name, QString unit, QPointer<QWidget> dialog);

    Deps m_deps;
    std::optional<Expense> m_expense;
    bool m_started = false;
    bool m_left = false;
    bool m_saving = false;
    bool m_uploading = false;
    std::optional<int64_t> m_itemId;
    QDate m_date;
    QString m_paymentMode = QStringLiteral("cash");
    std::optional<QString> m_pickedFile;
    bool m_pickedThisVisit = false;
    std::optional<QString> m_receiptUrl;
    Json m_lastBody;

    QComboBox *m_itemCombo = nullptr;
    QLabel *m_itemError = nullptr;
    QLineEdit *m_quantity = nullptr;
    QLabel *m_quantityUnit = nullptr;
    QLabel *m_changeBadge = nullptr;
    QStackedWidget *m_bodyStack = nullptr;
    QLabel *m_quantityError = nullptr;
    QLineEdit *m_amount = nullptr;
    QLabel *m_amountError = nullptr;
    QPushButton *m_dateTile = nullptr;
    QComboBox *m_modeCombo = nullptr;
    QLineEdit *m_vendor = nullptr;
    QLabel *m_vendorCounter = nullptr;
    QPlainTextEdit *m_description = nullptr;
    QPushButton *m_receiptPanel = nullptr;
    QLabel *m_receiptText = nullptr;
    QLabel *m_receiptPreview = nullptr;
    NetworkImage *m_receiptRemote = nullptr;
    QPushButton *m_removeReceipt = nullptr;
    QPushButton *m_saveButton = nullptr;
    ButtonBusyRing *m_saveRing = nullptr;
    SnackBarHost *m_ownSnackBars = nullptr;
};

}  // namespace quorvel
