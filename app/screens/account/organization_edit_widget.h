#pragma once

#include "app/screens/account/editable_form.h"
#include "app/utils/json.h"

#include <map>
#include <optional>
#include <string>

class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;

namespace quorvel {

class NetworkImage;
class OrganizationProvider;
class PictureUploadField;
class ThemedFormField;

// The owner's organization settings: the details and configuration in view
// mode, a form over them in edit mode, saved through OrganizationProvider.
// A refused save keeps the form and its entries and says why.
class OrganizationEditWidget : public EditableForm {
    Q_OBJECT
public:
    explicit OrganizationEditWidget(OrganizationProvider &organization, QWidget *parent = nullptr);

    void setEditing(bool editing) override;
    bool isEditing() const override { return m_editing; }
    QCoro::Task<bool> save() override;

    bool hasChanges() const;
    // The text a field holds, by its record or config key (tests).
    QString fieldText(const std::string &key) const;
    void setFieldText(const std::string &key, const QString &text);
    PictureUploadField *logoField() const { return m_logoField; }
    PictureUploadField *appIconField() const { return m_appIconField; }
    // Runs the load again (the error view's "Retry").
    QCoro::Task<void> load();

    // The information dialogs' texts, by config key.
    static QString infoText(const std::string &key, bool editing);

private:
    void buildForm(QWidget *host, QVBoxLayout *col);
    void rebuildView();
    void refreshBody();
    void refreshBar();
    void fill(bool footerFromPreference);
    void takeSnapshot();
    void checkForChanges();
    bool hasConfigChanges() const;
    // Checks every field the form shows (the cashback values only while
    // cashback is on); marks each failing one and answers the first failure
    // as "<field>: <message>", or nothing when all pass.
    std::optional<QString> validateAll();
    bool cashbackOn() const;
    void showInfo(const std::string &key);
    void pickColor();
    void refreshSwatch();

    OrganizationProvider &m_organization;
    bool m_editing = false;
    bool m_isSaving = false;
    bool m_isUploading = false;
    bool m_isLoading = true;
    bool m_filling = false;
    std::optional<QString> m_logoUrl;
    std::optional<QString> m_appIconUrl;
    Json m_loadedData = Json::object();
    Json m_loadedConfig = Json::object();
    std::optional<QString> m_loadedLogo;
    std::optional<QString> m_loadedAppIcon;

    std::map<std::string, ThemedFormField *> m_fields;
    QComboBox *m_tax = nullptr;
    QComboBox *m_cashback = nullptr;
    QPlainTextEdit *m_footer = nullptr;
    QString m_taxText = QStringLiteral("false");
    QString m_cashbackText = QStringLiteral("false");
    QWidget *m_cashbackCard = nullptr;
    QLabel *m_swatch = nullptr;
    PictureUploadField *m_logoField = nullptr;
    PictureUploadField *m_appIconField = nullptr;
    NetworkImage *m_appIconPreview = nullptr;

    QScrollArea *m_formScroll = nullptr;
    QStackedWidget *m_stack = nullptr;
    QWidget *m_viewHost = nullptr;
    QLabel *m_errorText = nullptr;
    QWidget *m_bar = nullptr;
    QPushButton *m_save = nullptr;
    QPushButton *m_cancel = nullptr;
};

}  // namespace quorvel
