/*
 * Shows the form for adding or changing a restaurant table and sends the result to the back end.
 * open() places a new dialog in a modal overlay, and the constructor fills the form from
 * TableForm. A submit validates the fields, locks the buttons through setSaving() and awaits
 * either createTable() or updateTable(), which both take their input from entries(). After a
 * successful save the outcome is shown first, then the dialog closes, and the caller's callback
 * runs last. The user can close the dialog during a save, so each coroutine holds a QPointer to it
 * and checks that before touching a member again.
 */
#include "app/screens/tables/add_table_dialog.h"

#include "app/api/api_client.h"
#include "app/api/table_management_service.h"
#include "app/providers/table_provider.h"
#include "app/theme/app_colors.h"
#include "app/theme/app_text_styles.h"
#include "app/theme/theme_follow.h"
#include "app/utils/log.h"
#include "app/widgets/app_icons.h"
#include "app/widgets/busy_indicator.h"
#include "app/widgets/modal_overlay.h"
#include "app/widgets/snack_bar.h"
#include "app/widgets/snack_bar_host.h"
#include "app/widgets/themed_form_field.h"
#include "app/utils/field_limits.h"
#include "app/widgets/text_limit.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTextEdit>
#include <QValidator>
#include <QVBoxLayout>

namespace quorvel {

namespace {

constexpr char16_t kEditGlyph = 0xe3c9;    // edit
constexpr char16_t kTagGlyph = 0xe54e;     // local_offer
constexpr char16_t kPeopleGlyph = 0xe7fb;  // people

// One factory serves all dialogs and is empty until it is set. The constructor reads it once, so
// setting it later changes only dialogs built afterwards. The function-local static is created on
// first use, which avoids depending on the start-up order of other globals.
AddTableDialog::ImageButtonFactory &imageButtonFactory()
{
    static AddTableDialog::ImageButtonFactory factory;
    return factory;
}

// Limits typing to three characters without cutting a longer number that a
// table already has (a plain length limit would shorten it on opening).
class TypingLimit : public QValidator {
public:
    using QValidator::QValidator;
    // Counts characters, not digits, so "A12" passes, while a fourth character typed after "123"
    // gives Invalid and the line edit refuses it. Empty text is Acceptable here; whether a number
    // is required is left to the form field's own validator.
    State validate(QString &input, int &) const override { return input.size() <= 3 ? Acceptable : Invalid; }
};

// Turns a stored exception into text for the snack bar. The pointer must not be null, as
// rethrowing a null one is undefined; handleSubmit() calls this only after testing it.
QString what(std::exception_ptr e)
{
    try {
        // Rethrowing is the standard way to reach the exception object behind an exception_ptr.
        std::rethrow_exception(e);
    } catch (const std::exception &ex) {
        return QString::fromUtf8(ex.what());
    } catch (...) {
        // Something thrown that is not a std::exception carries no message that could be read
        // here.
        return QStringLiteral("unknown error");
    }
}

}  // namespace

void AddTableDialog::setImageUploadButtonFactory(ImageButtonFactory factory)
{
    imageButtonFactory() = std::move(factory);
}

// An empty `table` opens the form for creation, a filled one for editing. The dialog is made
// without a parent and handed to the overlay, which closeDialog() later looks for as its parent.
ModalOverlay *AddTableDialog::open(QWidget *anchor, const std::optional<Table> &table, TableProvider *tables,
                                   Callbacks callbacks, ApiClient *client)
{
    auto *dialog = new AddTableDialog(table, tables, std::move(callbacks), client);
    // 90 % of the window wide, centred, as tall as the form within 200 px and
    // 85 % of the window's height.
    ModalOverlay::Options options;
    // Lifts the cap on the width so that the share below alone decides it: a window 1200 px wide
    // gives a dialog of 1080 px.
    options.maxContentWidth = QWIDGETSIZE_MAX;
    options.widthShare = ModalOverlay::fixedShare(0.9);
    options.fitScrolledContent = true;
    options.maxHeightShare = 0.85;
    options.minContentHeight = 200;
    return ModalOverlay::open(anchor, dialog, options);
}

// Keeps its own copy of the table, so a later change in the provider does not alter the form, and
// an update is compared with the values seen on opening. The provider is held by a QPointer and
// turns null when it is deleted. The client is a plain pointer that the dialog does not own, so it
// must outlive the dialog.
AddTableDialog::AddTableDialog(const std::optional<Table> &table, TableProvider *tables, Callbacks callbacks,
                               ApiClient *client, QWidget *parent)
    : QWidget(parent), m_table(table), m_tables(tables), m_callbacks(std::move(callbacks)),
      m_client(client ? client : &globalApiClient())
{
    setObjectName(QStringLiteral("addTableDialog"));
    // A QWidget subclass paints a background from a style sheet only with this attribute.
    setAttribute(Qt::WA_StyledBackground);
    const TableForm::Entries initial = TableForm::entriesFor(m_table);
    // The picture has no text field to live in, so its address is kept in this member and joins
    // the other values in entries().
    m_image = initial.tableImage;

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    // Header.
    auto *header = new QWidget(this);
    header->setObjectName(QStringLiteral("dialogHeader"));
    auto *h = new QHBoxLayout(header);
    h->setContentsMargins(20, 16, 12, 12);
    h->addWidget(AppIcons::label(m_table ? kEditGlyph : AppIcons::tableRestaurant, 24, AppColors::primary(), header));
    auto *title = new QLabel(m_table ? QStringLiteral("Update Table ") + m_table->tableNumber : QStringLiteral("Add New Table"),
                             header);
    title->setObjectName(QStringLiteral("dialogTitle"));
    AppTextStyles::heading3().withThemeColor(ThemeTextRole::Primary).applyTo(title);
    h->addWidget(title, 1);
    auto *close = new QPushButton(header);
    close->setObjectName(QStringLiteral("dialogClose"));
    close->setFlat(true);
    close->setProperty("iconButton", true);
    // The colour is drawn into the pixmap, so the icon has to be made anew for another theme. That
    // is why followTheme gets the drawing as a callback instead of a finished icon.
    followTheme(close, QStringLiteral("icon"), [=] { close->setIcon(QIcon(AppIcons::pixmap(AppIcons::close, 20, AppColors::getTextSecondaryColor(), 2.0))); });
    close->setCursor(Qt::PointingHandCursor);
    connect(close, &QPushButton::clicked, this, &AddTableDialog::closeDialog);
    h->addWidget(close);
    outer->addWidget(header);

    // The form scrolls.
    auto *scroll = new QScrollArea(this);
    // The form takes the width of the viewport, which fits the horizontal scroll bar being off:
    // only the height can scroll.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *form = new QWidget(scroll);
    auto *v = new QVBoxLayout(form);
    v->setContentsMargins(20, 4, 20, 20);
    v->setSpacing(12);

    ThemedFormField::Options number;
    number.label = QStringLiteral("Table Number *");
    number.hint = QStringLiteral("e.g., 01, 02, 123");
    number.icon = kTagGlyph;
    number.validator = [](const QString &t) { return TableForm::validateTableNumber(t); };
    number.initialValue = initial.tableNumber;
    m_number = new ThemedFormField(number, form);
    // Set after the field was built with its initial value. QLineEdit does not own its validator,
    // so the line edit is made its parent and frees it.
    m_number->lineEdit()->setValidator(new TypingLimit(m_number->lineEdit()));
    // This only suggests a keyboard layout to on-screen input; letters can still be entered, and
    // handleSubmit() runs the field's validator.
    m_number->lineEdit()->setInputMethodHints(Qt::ImhPreferNumbers);
    v->addWidget(m_number);

    ThemedFormField::Options capacity;
    capacity.label = QStringLiteral("Capacity *");
    capacity.hint = QStringLiteral("Number of people (1-50)");
    capacity.icon = kPeopleGlyph;
    capacity.validator = [](const QString &t) { return TableForm::validateCapacity(t); };
    capacity.initialValue = initial.capacity;
    m_capacity = new ThemedFormField(capacity, form);
    m_capacity->lineEdit()->setInputMethodHints(Qt::ImhDigitsOnly);
    v->addWidget(m_capacity);

    auto *infoLabel = new QLabel(QStringLiteral("Table Information (Optional)"), form);
    AppTextStyles::body().withThemeColor(ThemeTextRole::Primary).withWeight(600).applyTo(infoLabel);
    v->addWidget(infoLabel);
    m_info = new QTextEdit(form);
    m_info->setObjectName(QStringLiteral("tableInfoField"));
    TextLimit::apply(m_info, FieldLimits::forKey("table_info"));
    // Pasted text loses its formatting, which matches entries() reading the field as plain text.
    m_info->setAcceptRichText(false);
    m_info->setPlaceholderText(QStringLiteral("e.g., Window table, Near entrance, etc."));
    m_info->setPlainText(initial.tableInfo);
    // Room for three lines plus 24 px for the frame and margins: a line spacing of 17 px gives 75
    // px. It is measured once, with the font in force here.
    m_info->setFixedHeight(3 * m_info->fontMetrics().lineSpacing() + 24);
    v->addWidget(m_info);

    auto *imageLabel = new QLabel(QStringLiteral("Table Image (Optional)"), form);
    AppTextStyles::body().withThemeColor(ThemeTextRole::Primary).withWeight(600).applyTo(imageLabel);
    v->addWidget(imageLabel);
    // With a factory, its control replaces the built-in row, and m_imageState and m_removeImage
    // stay null. Code that uses them has to allow for that, as refreshImageRow() does.
    if (imageButtonFactory()) {
        // The control may report an upload after the dialog is gone, so the callback holds a
        // guarded pointer rather than `this`.
        QPointer<AddTableDialog> self(this);
        QWidget *button = imageButtonFactory()(form, m_image, [self](const QString &address) {
            if (self)
                self->onImageUploaded(address);
        });
        button->setMinimumHeight(120);
        v->addWidget(button);
    } else {
        auto *row = new QHBoxLayout;
        m_imageState = new QLabel(form);
        m_imageState->setObjectName(QStringLiteral("tableImageState"));
        m_imageState->setWordWrap(true);
        AppTextStyles::caption().withThemeColor(ThemeTextRole::Secondary).applyTo(m_imageState);
        row->addWidget(m_imageState, 1);
        m_removeImage = new QPushButton(QStringLiteral("Remove Image"), form);
        m_removeImage->setCursor(Qt::PointingHandCursor);
        // An empty address means removal, the same signal that the factory's control gives.
        connect(m_removeImage, &QPushButton::clicked, this, [this] { onImageUploaded(QString()); });
        row->addWidget(m_removeImage);
        v->addLayout(row);
        refreshImageRow();
    }

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    m_cancel = new QPushButton(QStringLiteral("Cancel"), form);
    m_cancel->setObjectName(QStringLiteral("dialogCancel"));
    m_cancel->setMinimumHeight(44);
    connect(m_cancel, &QPushButton::clicked, this, &AddTableDialog::closeDialog);
    // setSaving() blanks this text and puts it back, so a new wording has to be changed in both
    // places.
    m_submit = new QPushButton(m_table ? QStringLiteral("Update Table") : QStringLiteral("Create Table"), form);
    m_submit->setObjectName(QStringLiteral("dialogSubmit"));
    m_submit->setProperty("filled", true);
    m_submit->setMinimumHeight(44);
    m_submit->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border-radius: 10px; font-weight: 600; }"
                                           "QPushButton:disabled { background: %2; }")
                                .arg(AppColors::primary().name(), AppColors::withOpacity(AppColors::primary(), 0.35).name(QColor::HexArgb)));
    // A layout inside the button keeps the busy indicator centred. It shares the space with the
    // text, which setSaving() therefore clears while the indicator is visible.
    auto *submitLayout = new QHBoxLayout(m_submit);
    submitLayout->setContentsMargins(0, 0, 0, 0);
    m_submitProgress = new BusyIndicator(m_submit, 20, 2);
    m_submitProgress->setColor(AppColors::primary());
    m_submitProgress->hide();
    submitLayout->addWidget(m_submitProgress, 0, Qt::AlignCenter);
    connect(m_submit, &QPushButton::clicked, this, &AddTableDialog::submit);
    buttons->addWidget(m_cancel, 1);
    buttons->addWidget(m_submit, 1);
    v->addLayout(buttons);
    v->addStretch(1);

    // Comes after the form has received its layout, as QScrollArea needs that order to size and
    // show its widget. The scroll area owns the form from here on.
    scroll->setWidget(form);
    outer->addWidget(scroll, 1);
}

void AddTableDialog::refreshImageRow()
{
    // Null when the factory supplied the picture control, which then shows its own state.
    if (!m_imageState)
        return;
    // A stored table may hold an empty address instead of none; both count as no picture.
    const bool has = m_image && !m_image->isEmpty();
    m_imageState->setText(has ? *m_image : QStringLiteral("No image"));
    m_removeImage->setVisible(has);
}

void AddTableDialog::onImageUploaded(const QString &address)
{
    // Stores removal as an absent value, so createTable() and TableForm see no picture rather than
    // an empty address.
    if (address.isEmpty())
        m_image.reset();
    else
        m_image = address;
    refreshImageRow();
}

// Takes the values as typed, without trimming. Cleaning is left to the save paths, which call this
// before their first await so that later typing cannot change what is sent.
TableForm::Entries AddTableDialog::entries() const
{
    TableForm::Entries e;
    e.tableNumber = m_number->text();
    e.capacity = m_capacity->text();
    e.tableInfo = m_info->toPlainText();
    e.tableImage = m_image;
    return e;
}

void AddTableDialog::submit()
{
    // The disabled button already stops clicks during a save; this test also covers direct calls
    // of submit(), which would otherwise start a second request.
    if (m_saving)
        return;
    // A QCoro task starts running at once, and dropping the handle does not cancel it. Nobody
    // awaits it, so handleSubmit() has to deal with exceptions from the save itself.
    auto task = handleSubmit();
    Q_UNUSED(task);
}

void AddTableDialog::setSaving(bool saving)
{
    m_saving = saving;
    // The close button in the header is left enabled, so the dialog can disappear during a save.
    m_cancel->setEnabled(!saving);
    m_submit->setEnabled(!saving);
    m_submit->setText(saving ? QString() : (m_table ? QStringLiteral("Update Table") : QStringLiteral("Create Table")));
    m_submitProgress->setVisible(saving);
}

QCoro::Task<void> AddTableDialog::handleSubmit()
{
    // Both checks show their messages at once.
    const bool numberBad = m_number->validate().has_value();
    const bool capacityBad = m_capacity->validate().has_value();
    // The results were stored first because || on the calls themselves would skip the capacity
    // check after a bad number.
    if (numberBad || capacityBad)
        co_return;
    QPointer<AddTableDialog> self(this);
    const bool creating = !m_table;
    setSaving(true);
    std::exception_ptr failure;
    try {
        if (creating)
            co_await createTable();
        else
            co_await updateTable();
    } catch (...) {
        // Only kept here. It is handled below the check of `self`, so success and failure both
        // pass that check before a member is used.
        failure = std::current_exception();
    }
    if (!self)
        co_return;  // closed meanwhile: nothing on screen, no callback
    if (failure) {
        showSnack(QStringLiteral("Error %1 table: %2").arg(creating ? QStringLiteral("creating") : QStringLiteral("updating"),
                                                           what(failure)),
                  QColor::fromRgba(0xFFF57C00));
    }
    // Unlocks the form after a failure so the user can correct it and try again. It also runs
    // after a success if the dialog object still exists.
    setSaving(false);
}

// A refusal by the back end arrives as a reply without success and is shown here; exceptions pass
// on to handleSubmit(). The service object lives in the coroutine frame and so lasts through the
// await.
QCoro::Task<void> AddTableDialog::createTable()
{
    const TableForm::Entries e = entries();
    QPointer<AddTableDialog> self(this);
    TableManagementService service(*m_client);
    const Json result = co_await service.createTable(TableForm::capacityOf(e.capacity), e.tableImage.value_or(QString()),
                                                     e.tableInfo.trimmed(), TableForm::normalizeTableNumber(e.tableNumber));
    if (!self)
        co_return;
    // A reply without the "success" key counts as a failure.
    const bool ok = result.value("success", false);
    if (ok) {
        showSnack(QString::fromStdString(result.value("message", std::string("Table created successfully"))),
                  AppColors::success());
        // A reply without "table" still reaches the callback, with an empty object.
        const Json table = result.contains("table") ? result.at("table") : Json::object();
        // Copied out because closing may destroy the dialog together with m_callbacks. The snack
        // bar comes before closing, since its host is looked up from this widget.
        auto onAdded = m_callbacks.onTableAdded;
        closeDialog();
        if (onAdded)
            onAdded(table);
    } else {
        // The dialog stays open with its entries after a refusal.
        showSnack(QString::fromStdString(result.value("error", std::string("Failed to create table"))),
                  QColor::fromRgba(0xFFF57C00));
    }
}

QCoro::Task<void> AddTableDialog::updateTable()
{
    const TableForm::Entries e = entries();
    // Without a change no request is sent and onTableUpdated is not called. m_table has a value
    // here, as handleSubmit() takes this path only when it is set.
    if (TableForm::isUnchanged(*m_table, e)) {
        showSnack(QStringLiteral("No changes to update"), QColor::fromRgba(0xFFF57C00));
        closeDialog();
        co_return;
    }
    // Also true when the provider was deleted while the dialog was open. The throw ends in
    // handleSubmit() as "Error updating table: No table holder".
    if (!m_tables)
        throw std::runtime_error("No table holder");
    const TableForm::Update u = TableForm::updateFor(*m_table, e);
    QPointer<AddTableDialog> self(this);
    // No result is read: returning normally counts as success, and a failure has to arrive as an
    // exception.
    co_await m_tables->updateTable(m_table->id, u.tableNumber, u.capacity, u.tableInfo, u.tableImage);
    if (!self)
        co_return;
    showSnack(QStringLiteral("Table updated successfully"), AppColors::success());
    // Copied before closing for the same reason as in createTable().
    auto onUpdated = m_callbacks.onTableUpdated;
    closeDialog();
    if (onUpdated)
        onUpdated();
}

// Finds the host by starting at this dialog, so it must be called while the dialog is still in its
// window. Without a host the message goes to the log.
void AddTableDialog::showSnack(const QString &text, const QColor &color)
{
    SnackBar bar;
    bar.message = text;
    bar.background = color;
    bar.floating = true;
    bar.margin = 16;
    if (SnackBarHost *host = SnackBarHost::of(this))
        host->show(bar);
    else
        log::warning(QStringLiteral("No snack bar host for: ") + text);
}

// Inside an overlay the overlay is closed; a dialog used on its own deletes itself. deleteLater()
// waits for the event loop, so the member function that called this can still finish.
void AddTableDialog::closeDialog()
{
    if (auto *overlay = qobject_cast<ModalOverlay *>(parentWidget()))
        overlay->close();
    else
        deleteLater();
}

}  // namespace quorvel
