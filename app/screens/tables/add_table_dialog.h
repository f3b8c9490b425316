#pragma once

#include "app/models/table.h"
#include "app/screens/tables/table_form.h"
#include "app/utils/json.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QPushButton;
class QTextEdit;

namespace quorvel {

class ApiClient;
class BusyIndicator;
class ModalOverlay;
class TableProvider;
class ThemedFormField;

// Creates a table or changes one: number, capacity, an optional line of
// information and an optional picture. Creation goes to the back end's
// table service, a change through the table holder; the outcome is told in a
// snack bar of the root window, so it stays after the dialog closes.
class AddTableDialog : public QWidget {
    Q_OBJECT
public:
    struct Callbacks {
        std::function<void(const Json &table)> onTableAdded;
        std::function<void()> onTableUpdated;
    };

    // The picture control of the form. It shows `current` and calls
    // `onImageUploaded` with the new address, or "" when the picture is
    // removed. Installed by the catalogue area, which owns image uploads;
    // until then the form offers only removing an existing picture.
    using ImageButtonFactory = std::function<QWidget *(QWidget *parent, const std::optional<QString> &current,
                                                       std::function<void(const QString &)> onImageUploaded)>;
    static void setImageUploadButtonFactory(ImageButtonFactory factory);

    // Opens the dialog over the window of `anchor` (a tap outside closes it).
    // `client` serves creations (the global client when none).
    static ModalOverlay *open(QWidget *anchor, const std::optional<Table> &table, TableProvider *tables,
                              Callbacks callbacks, ApiClient *client = nullptr);

    AddTableDialog(const std::optional<Table> &table, TableProvider *tables, Callbacks callbacks, ApiClient *client,
                   QWidget *parent = nullptr);


    ThemedFormField *numberField() const { return m_number; }
    ThemedFormField *capacityField() const { return m_capacity; }
    QTextEdit *infoField() const { return m_info; }
    QPushButton *submitButton() const { return m_submit; }
    QPushButton *cancelButton() const { return m_cancel; }
    QPushButton *removeImageButton() const { return m_removeImage; }
    bool isSaving() const { return m_saving; }
    const std::optional<QString> &imageAddress() const { return m_image; }
    void onImageUploaded(const QString &address);

    // Runs the submit button's action.
    void submit();

private:
    TableForm::Entries entries() const;
    QCoro::Task<void> handleSubmit();
    QCoro::Task<void> createTable();
    QCoro::Task<void> updateTable();
    void setSaving(bool saving);
    void closeDialog();
    void showSnack(const QString &text, const QColor &color);
    void refreshImageRow();

    std::optional<Table> m_table;
    QPointer<TableProvider> m_tables;
    Callbacks m_callbacks;
    ApiClient *m_client;
    std::optional<QString> m_image;
    bool m_saving = false;

    ThemedFormField *m_number = nullptr;
    ThemedFormField *m_capacity = nullptr;
    QTextEdit *m_info = nullptr;
    QLabel *m_imageState = nullptr;
    QPushButton *m_removeImage = nullptr;
    QPushButton *m_cancel = nullptr;
    QPushButton *m_submit = nullptr;
    BusyIndicator *m_submitProgress = nullptr;
};

}  // namespace quorvel
