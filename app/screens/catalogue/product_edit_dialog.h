#pragma once

#include "app/models/product.h"
#include "app/screens/catalogue/product_change_set.h"

#include <QFrame>
#include <QList>
#include <QPointer>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;

namespace quorvel {

class BusyIndicator;
class ImageUploadButton;
class MenuProvider;
class ModalOverlay;
class ThemedFormField;

// Creates a catalogue product (negative id) or edits one: name, description,
// picture, portions with their prices, food type, categories and the
// featured and available flags. The picture and categories created inline
// reach the back end at once; everything else goes in one change set when
// the user saves. A failed save keeps the dialog open with every entry.
//
// The save runs on its own: closing the dialog during a save does not stop
// it, and the caller's onSave is still called once.
class ProductEditDialog : public QFrame {
    Q_OBJECT
public:
    using OnSave = std::function<void(const Product &)>;

    ProductEditDialog(const Product &product, QList<Json> categories, OnSave onSave, MenuProvider *menu,
                      bool desktopLayout, QWidget *parent = nullptr);
    ~ProductEditDialog() override;

    // Shows the dialog over the window of `anchor`. `menu` is reloaded after a
    // save (may be null).
    static ModalOverlay *open(QWidget *anchor, const Product &product, const QList<Json> &categories, OnSave onSave,
                              MenuProvider *menu);
    // Opens the dialog from the menu screen's hooks.
    static void install();

    const ProductFormState &state() const { return *m_state; }
    bool isSaving() const { return m_saving; }
    bool isUploading() const { return m_uploading; }
    QString saveButtonText() const;
    // The categories section's summary ("A, B (New)", or empty).
    QString categorySummary() const;
    ImageUploadButton *imageButton() const { return m_imageButton; }

    void saveProduct();
    void addNewVariant(const QString &type);
    void removeVariant(int index);
    // Creates a category from the dialog (duplicate check first); the name
    // is trimmed.
    QCoro::Task<void> addNewCategory(QString name);
    void showCategorySheet();
    void showAddCategoryDialog();

    // The save button's label for a state (a table in tests).
    static QString saveLabel(bool isNew, bool saving, bool uploading);

    QSize sizeHint() const override;

signals:
    void closeRequested();

private:
    void build();
    QWidget *buildVariantSection();
    QWidget *buildFoodTypeSelector();
    QWidget *buildCategorySelector();
    QWidget *buildStatusSection();
    void rebuildVariantCards();
    QWidget *buildVariantCard(int index);
    void refreshControls();
    void showMessage(const QString &text, bool success, int durationMs);
    void setSaving(bool on);

    std::shared_ptr<ProductFormState> m_state;
    QList<Json> m_categories;
    OnSave m_onSave;
    QPointer<MenuProvider> m_menu;
    bool m_desktop = true;
    bool m_saving = false;
    bool m_uploading = false;
    bool m_creatingCategory = false;

    ThemedFormField *m_name = nullptr;
    QPlainTextEdit *m_description = nullptr;
    ImageUploadButton *m_imageButton = nullptr;
    QVBoxLayout *m_variantCards = nullptr;
    QList<QPushButton *> m_typeButtons;
    QList<QPushButton *> m_foodButtons;
    QLabel *m_categorySummary = nullptr;
    QCheckBox *m_featured = nullptr;
    QCheckBox *m_available = nullptr;
    QPushButton *m_saveButton = nullptr;
    BusyIndicator *m_saveSpinner = nullptr;
};

}  // namespace quorvel
