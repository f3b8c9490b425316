/*
 * Runs the page that creates an expense or edits an existing one, depending on whether m_expense
 * is set. The constructor builds the widgets and fills in saved values; the first show starts
 * loading the item list, and rebuildItems() runs again whenever the provider reports a change. A
 * picked receipt is uploaded at once, so saving sends just its URL. Saving runs validate(),
 * buildBody() and the service call, then updates the providers and leaves the page. The coroutines
 * hold a QPointer to the page and check it after a wait before touching members. Code that changes
 * the receipt state, m_saving or m_uploading has to call the matching render method itself.
 */
#include "app/screens/expenses/expense_form_screen.h"

#include "app/api/api_client.h"
#include "app/api/expense_service.h"
#include "app/api/failure_text.h"
#include "app/api/image_picker.h"
#include "app/app_scope.h"
#include "app/providers/expense_provider.h"
#include "app/providers/expense_report_provider.h"
#include "app/root_view.h"
#include "app/screens/expenses/expense_item_form_screen.h"
#include "app/screens/expenses/expense_items_screen.h"
#include "app/screens/expenses/expense_ui.h"
#include "app/screens/expenses/expenses_screen.h"
#include "app/screens/reports/report_widgets.h"
#include "app/theme/app_colors.h"
#include "app/theme/app_text_styles.h"
#include "app/theme/theme_follow.h"
#include "app/utils/app_exception.h"
#include "app/utils/clock.h"
#include "app/utils/money.h"
#include "app/widgets/amount_validator.h"
#include "app/widgets/app_dialog.h"
#include "app/screens/reports/report_icons.h"
#include "app/widgets/app_icons.h"
#include "app/widgets/bottom_sheet.h"
#include "app/widgets/busy_indicator.h"
#include "app/widgets/button_text.h"
#include "app/widgets/button_busy_ring.h"
#include "app/widgets/modal_overlay.h"
#include "app/widgets/network_image.h"
#include "app/widgets/snack_bar_host.h"
#include "app/utils/field_limits.h"
#include "app/widgets/text_limit.h"

#include <QButtonGroup>
#include <QCalendarWidget>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace quorvel {

namespace {
std::optional<double> readNumber(const QString &text)
{
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}

// The desktop has no camera source: picking from it is an error the page shows.
class NoCamera : public AppException {
public:
    NoCamera() : AppException(QStringLiteral("Camera is not available on this device")) {}
};
}  // namespace

ExpenseFormScreen::ExpenseFormScreen(std::optional<Expense> expense, QWidget *parent)
    : ExpenseFormScreen(
          [] {
              Deps deps;
              // Without a current RootView, deps keeps its default members. Later uses of both
              // providers are null-checked, so new code here must check them too.
              if (RootView *root = RootView::current()) {
                  deps.expenses = &root->scope().get<ExpenseProvider>();
                  deps.report = &root->scope().get<ExpenseReportProvider>();
              }
              return deps;
          }(),
          std::move(expense), parent)
{
}

// Builds the whole form in reading order, then fills it from m_expense, then connects to the
// provider and renders. The filling comes after the widgets and their signals exist, and the final
// calls bring the date tile, item list, receipt panel and save button in line with the members.
ExpenseFormScreen::ExpenseFormScreen(Deps deps, std::optional<Expense> expense, QWidget *parent)
    : QWidget(parent), m_deps(std::move(deps)), m_expense(std::move(expense))
{
    setObjectName(QStringLiteral("ExpenseFormScreen"));
    // Callers may inject a picker; the file dialog is the fallback, so pickImage() can use
    // m_deps.picker without a check.
    if (!m_deps.picker)
        m_deps.picker = std::make_shared<FileDialogImagePicker>();
    // Today is the default for a new expense; editing replaces it with the saved date further
    // down.
    m_date = Clock::current().nowDateTime().date();

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(ReportWidgets::appBar(this, m_expense ? QStringLiteral("Edit Expense") : QStringLiteral("Add Expense"),
                                           QString(), [this] { requestLeave(); }));

    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *page = new QWidget;
    auto *col = new QVBoxLayout(page);
    col->setContentsMargins(24, 16, 24, 24);
    col->setSpacing(8);

    col->addWidget(ExpenseUi::fieldLabel(QStringLiteral("Expense Item *")));
    auto *itemRow = new QHBoxLayout;
    m_itemCombo = new QComboBox;
    m_itemCombo->setObjectName(QStringLiteral("itemCombo"));
    // activated fires on a choice by the user and not on setCurrentIndex(), so rebuildItems() can
    // set the index without coming back here. The rebuild is what refreshes the unit shown beside
    // the quantity.
    connect(m_itemCombo, &QComboBox::activated, this, [this](int index) {
        const QVariant v = m_itemCombo->itemData(index);
        if (v.isValid())
            m_itemId = v.toLongLong();
        rebuildItems();
    });
    itemRow->addWidget(m_itemCombo, 1);
    auto *quickAdd = new QPushButton;
    quickAdd->setObjectName(QStringLiteral("quickAddButton"));
    quickAdd->setProperty("kind", QStringLiteral("outlined"));
    quickAdd->setIcon(QIcon(AppIcons::pixmap(ReportIcons::add, 22, AppColors::primary())));
    quickAdd->setToolTip(QStringLiteral("Add New Expense Item"));
    quickAdd->setFixedSize(44, 44);
    connect(quickAdd, &QPushButton::clicked, this, &ExpenseFormScreen::showAddItemDialog);
    itemRow->addWidget(quickAdd);
    col->addLayout(itemRow);
    m_itemError = ExpenseUi::errorLabel(QStringLiteral("itemError"));
    col->addWidget(m_itemError);

    // Adds a label, an input and its error line to the column, and stores the two widgets through
    // the reference parameters. The error's object name derives from the field's: "quantityField"
    // gives "quantityFieldError".
    auto numberField = [&](const QString &label, const QString &hint, const QString &name, QLineEdit *&field, QLabel *&error) {
        col->addWidget(ExpenseUi::fieldLabel(label));
        field = new QLineEdit;
        field->setObjectName(name);
        field->setPlaceholderText(hint);
        field->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
        col->addWidget(field);
        error = ExpenseUi::errorLabel(name + QStringLiteral("Error"));
        col->addWidget(error);
    };
    numberField(QStringLiteral("Quantity *"), QStringLiteral("Enter quantity"), QStringLiteral("quantityField"), m_quantity,
                m_quantityError);
    // The selected item's unit stands inside the quantity field, at its end.
    auto *unitRow = new QHBoxLayout(m_quantity);
    unitRow->setContentsMargins(0, 0, 12, 0);
    unitRow->addStretch(1);
    m_quantityUnit = new QLabel(m_quantity);
    m_quantityUnit->setObjectName(QStringLiteral("quantityUnit"));
    setThemedStyleSheet(m_quantityUnit, [=] { return QStringLiteral("color: %1;").arg(AppColors::getTextSecondaryColor().name()); });
    // Clicks on the unit go through to the line edit below it, which would otherwise not take
    // focus there.
    m_quantityUnit->setAttribute(Qt::WA_TransparentForMouseEvents);
    unitRow->addWidget(m_quantityUnit);
    numberField(QStringLiteral("Amount (₹) *"), QStringLiteral("Enter amount"), QStringLiteral("amountField"), m_amount,
                m_amountError);
    AmountValidator::install(m_amount);

    col->addWidget(ExpenseUi::fieldLabel(QStringLiteral("Date")));
    m_dateTile = new QPushButton;
    m_dateTile->setObjectName(QStringLiteral("dateTile"));
    m_dateTile->setProperty("kind", QStringLiteral("outlined"));
    m_dateTile->setIcon(QIcon(AppIcons::pixmap(ReportIcons::dateRange, 18, AppColors::primary())));
    connect(m_dateTile, &QPushButton::clicked, this, [this] {
        auto *cal = new QCalendarWidget;
        cal->setObjectName(QStringLiteral("expenseDateCalendar"));
        cal->setMinimumDate(QDate(2020, 1, 1));
        // An expense cannot be given a future date here. The limit uses the same Clock as the
        // default date, so the two agree on what today is.
        cal->setMaximumDate(Clock::current().nowDateTime().date());
        cal->setSelectedDate(m_date);
        cal->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
        ModalOverlay::Options options;
        options.maxContentWidth = 360;
        ModalOverlay *overlay = ModalOverlay::open(this, cal, options);
        QPointer<ExpenseFormScreen> self(this);
        // The overlay is the connection's context, so the slot cannot run once it is destroyed.
        // The form can go separately, hence the guard.
        connect(cal, &QCalendarWidget::clicked, overlay, [self, overlay](const QDate &date) {
            if (self)
                self->setExpenseDate(date);
            overlay->close();
        });
    });
    col->addWidget(m_dateTile);

    col->addWidget(ExpenseUi::fieldLabel(QStringLiteral("Payment Mode *")));
    m_modeCombo = new QComboBox;
    m_modeCombo->setObjectName(QStringLiteral("paymentModeCombo"));
    // The label is what the user sees; the code is stored as item data, and it is the code that
    // m_paymentMode and the request body carry.
    for (const auto &[code, label] : ExpenseUi::paymentModes())
        m_modeCombo->addItem(label, code);
    connect(m_modeCombo, &QComboBox::activated, this,
            [this](int index) { m_paymentMode = m_modeCombo->itemData(index).toString(); });
    col->addWidget(m_modeCombo);

    col->addWidget(ExpenseUi::fieldLabel(QStringLiteral("Vendor/Supplier")));
    m_vendor = new QLineEdit;
    m_vendor->setObjectName(QStringLiteral("vendorField"));
    m_vendor->setPlaceholderText(QStringLiteral("Enter vendor name (optional)"));
    m_vendor->setMaxLength(FieldLimits::forKey("vendor"));
    col->addWidget(m_vendor);
    m_vendorCounter = new QLabel(QStringLiteral("0/%1").arg(FieldLimits::forKey("vendor")));
    m_vendorCounter->setObjectName(QStringLiteral("vendorCounter"));
    m_vendorCounter->setAlignment(Qt::AlignRight);
    AppTextStyles::caption().withThemeColor(ThemeTextRole::Secondary).applyTo(m_vendorCounter);
    // Connected before the saved vendor is filled in, so the counter is also right when an expense
    // is opened for editing.
    connect(m_vendor, &QLineEdit::textChanged, this,
            [this](const QString &t) { m_vendorCounter->setText(QStringLiteral("%1/%2").arg(t.size()).arg(FieldLimits::forKey("vendor"))); });
    col->addWidget(m_vendorCounter);

    col->addWidget(ExpenseUi::fieldLabel(QStringLiteral("Description")));
    m_description = new QPlainTextEdit;
    m_description->setObjectName(QStringLiteral("descriptionField"));
    TextLimit::apply(m_description, FieldLimits::forKey("description"));
    m_description->setPlaceholderText(QStringLiteral("Enter description (optional)"));
    // Room for three lines plus 24 pixels for frame and padding: a line spacing of 16 gives 16 * 3
    // + 24 = 72.
    m_description->setFixedHeight(m_description->fontMetrics().lineSpacing() * 3 + 24);
    col->addWidget(m_description);

    col->addWidget(ExpenseUi::fieldLabel(QStringLiteral("Receipt Image")));
    m_receiptPanel = new QPushButton;
    m_receiptPanel->setObjectName(QStringLiteral("receiptPanel"));
    m_receiptPanel->setProperty("kind", QStringLiteral("outlined"));
    m_receiptPanel->setFixedHeight(200);
    // One cell: the content, with the remove button at its top right and the
    // "Tap to change" badge at its bottom right laid over it.
    auto *panel = new QGridLayout(m_receiptPanel);
    panel->setContentsMargins(8, 8, 8, 8);
    m_receiptPreview = new QLabel;
    m_receiptPreview->setObjectName(QStringLiteral("receiptPreview"));
    m_receiptPreview->setAlignment(Qt::AlignCenter);
    // The panel is itself the button. The preview, remote image, text and badge let mouse events
    // through so that a click on them still reaches the panel.
    m_receiptPreview->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_receiptRemote = new NetworkImage;
    m_receiptRemote->setObjectName(QStringLiteral("receiptRemote"));
    m_receiptRemote->setFit(NetworkImage::Fit::Cover);
    m_receiptRemote->setCornerRadius(8);
    m_receiptRemote->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_receiptText = new QLabel;
    m_receiptText->setObjectName(QStringLiteral("receiptText"));
    m_receiptText->setAlignment(Qt::AlignCenter);
    m_receiptText->setAttribute(Qt::WA_TransparentForMouseEvents);
    AppTextStyles::body().withThemeColor(ThemeTextRole::Secondary).applyTo(m_receiptText);
    panel->addWidget(m_receiptPreview, 0, 0);
    panel->addWidget(m_receiptRemote, 0, 0);
    panel->addWidget(m_receiptText, 0, 0);
    m_changeBadge = new QLabel(QStringLiteral("Tap to change"), m_receiptPanel);
    m_changeBadge->setObjectName(QStringLiteral("changeReceiptBadge"));
    m_changeBadge->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_changeBadge->setStyleSheet(QStringLiteral("background: rgba(0,0,0,150); color: white; border-radius: 10px;"
                                                " padding: 3px 8px; font-size: 12px;"));
    panel->addWidget(m_changeBadge, 0, 0, Qt::AlignRight | Qt::AlignBottom);
    // Unlike the other children, this one takes its own clicks, so pressing it removes the picture
    // without opening the source sheet.
    m_removeReceipt = new QPushButton(m_receiptPanel);
    m_removeReceipt->setObjectName(QStringLiteral("removeReceipt"));
    m_removeReceipt->setToolTip(QStringLiteral("Remove Image"));
    m_removeReceipt->setIcon(QIcon(AppIcons::pixmap(AppIcons::close, 18, Qt::white)));
    m_removeReceipt->setFixedSize(32, 32);
    m_removeReceipt->setStyleSheet(QStringLiteral("background: rgba(0,0,0,150); border-radius: 16px;"));
    connect(m_removeReceipt, &QPushButton::clicked, this, &ExpenseFormScreen::removeImage);
    panel->addWidget(m_removeReceipt, 0, 0, Qt::AlignRight | Qt::AlignTop);
    connect(m_receiptPanel, &QPushButton::clicked, this, [this] {
        // One upload at a time: a second pick during an upload would compete for the same receipt
        // members.
        if (m_uploading)
            return;
        auto *sheet = new QWidget;
        sheet->setObjectName(QStringLiteral("imageSourceSheet"));
        auto *sl = new QVBoxLayout(sheet);
        sl->setContentsMargins(16, 16, 16, 16);
        auto *t = new QLabel(QStringLiteral("Select Image Source"));
        AppTextStyles::heading3().withThemeColor(ThemeTextRole::Primary).applyTo(t);
        sl->addWidget(t);
        // The number selects the action: 0 and 1 call pickImage() with camera true or false, and 2
        // calls removeImage(). It also forms the button's object name, such as "source_1".
        QList<std::pair<QString, int>> entries = {{QStringLiteral("Camera"), 0}, {QStringLiteral("Gallery"), 1}};
        // Removal is offered only when there is a picture, picked now or saved earlier.
        if (m_pickedFile || (m_receiptUrl && !m_receiptUrl->isEmpty()))
            entries.append({QStringLiteral("Remove Image"), 2});
        ModalOverlay *overlay = BottomSheet::show(this, sheet);
        QPointer<ExpenseFormScreen> self(this);
        for (const auto &[label, action] : entries) {
            auto *b = new QPushButton(literalButtonText(label));
            b->setObjectName(QStringLiteral("source_%1").arg(action));
            b->setProperty("kind", QStringLiteral("text"));
            if (action == 2)
                b->setStyleSheet(QStringLiteral("color: #E74C3C;"));
            sl->addWidget(b);
            const int a = action;
            connect(b, &QPushButton::clicked, overlay, [self, overlay, a] {
                // Closed first, because the picker is called synchronously and the sheet would
                // otherwise still be up while the user chooses a file.
                overlay->close();
                if (!self)
                    return;
                if (a == 2)
                    self->removeImage();
                else
                    self->pickImage(a == 0);
            });
        }
    });
    col->addWidget(m_receiptPanel);

    auto *saveRow = new QHBoxLayout;
    m_saveButton = new QPushButton(m_expense ? QStringLiteral("Update Expense") : QStringLiteral("Create Expense"));
    m_saveButton->setObjectName(QStringLiteral("saveButton"));
    m_saveButton->setMinimumHeight(48);
    // The returned task is dropped; QCoro keeps the coroutine running, and saveExpense() reports
    // its outcome to the user itself.
    connect(m_saveButton, &QPushButton::clicked, this, [this] { saveExpense(); });
    saveRow->addWidget(m_saveButton, 1);
    m_saveRing = new ButtonBusyRing(m_saveButton, Qt::white);
    col->addSpacing(12);
    col->addLayout(saveRow);
    col->addStretch(1);
    scroll->setWidget(page);
    // While the item list first loads, a progress ring stands in for the form.
    m_bodyStack = new QStackedWidget;
    auto *loading = new QWidget;
    auto *loadingCol = new QVBoxLayout(loading);
    auto *loadingRing = new BusyIndicator(loading);
    loadingRing->setObjectName(QStringLiteral("itemsLoading"));
    loadingRing->setColor(AppColors::primary());
    loadingCol->addWidget(loadingRing, 0, Qt::AlignCenter);
    // The order of these two calls matters: rebuildItems() switches pages by index, with 0 for the
    // ring and 1 for the form.
    m_bodyStack->addWidget(loading);
    m_bodyStack->addWidget(scroll);
    m_bodyStack->setCurrentWidget(scroll);
    outer->addWidget(m_bodyStack, 1);

    if (m_expense) {
        m_quantity->setText(twoDecimals(m_expense->quantity));
        m_amount->setText(twoDecimals(m_expense->amount));
        m_description->setPlainText(m_expense->description.value_or(QString()));
        m_vendor->setText(m_expense->vendor.value_or(QString()));
        // Starts as the saved picture's URL. buildBody() later compares the two to tell a removed
        // picture from one that never existed.
        m_receiptUrl = m_expense->receiptImage;
        // The same yyyy-MM-dd form is used in buildBody() and hasActualChanges(), so an untouched
        // date compares equal.
        m_date = QDate::fromString(m_expense->expenseDate.datePart(), QStringLiteral("yyyy-MM-dd"));
        m_paymentMode = m_expense->paymentMode;
        // findData() returns -1 for a code the list does not have. The combo then shows its first
        // entry, while m_paymentMode keeps the saved code until the user picks another.
        m_modeCombo->setCurrentIndex(std::max(0, m_modeCombo->findData(m_paymentMode)));
    }
    setExpenseDate(m_date);
    // Connected before the first rebuild below. That rebuild is still needed, because the provider
    // may already hold items and then has no change to report.
    if (m_deps.expenses)
        connect(m_deps.expenses, &ExpenseProvider::changed, this, &ExpenseFormScreen::rebuildItems);
    rebuildItems();
    renderReceipt();
    renderSaveButton();
}

ExpenseFormScreen::~ExpenseFormScreen() = default;

// Puts the form on screen and reports through onClosed whether it was saved. The form is the
// connection's context, so the callback goes away with it; onClosed may be empty.
void ExpenseFormScreen::open(QWidget *from, std::optional<Expense> expense, std::function<void(bool)> onClosed)
{
    auto *form = new ExpenseFormScreen(std::move(expense));
    connect(form, &ExpenseFormScreen::finished, form, [onClosed](bool saved) {
        if (onClosed)
            onClosed(saved);
    });
    ExpenseUi::push(from, form);
}

void ExpenseFormScreen::install()
{
    ExpensesScreen::setFormOpener(&ExpenseFormScreen::open);
    ExpensesScreen::setItemsOpener(&ExpenseItemsScreen::open);
}

SnackBarHost *ExpenseFormScreen::snackBars()
{
    return SnackBarHost::ofOrOwn(this, m_ownSnackBars);
}

void ExpenseFormScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Qt sends a show event each time the page becomes visible again, and m_started limits the
    // load to the first one. Loading here instead of in the constructor means a form that is never
    // shown requests nothing.
    if (m_started)
        return;
    m_started = true;
    if (m_deps.expenses)
        m_deps.expenses->loadExpenseItems(false);
}

// Returns the text to show when the entry is refused, or nullopt when it is fine. Text that is no
// number gets the same message as zero. The upper limit applies to quantity and amount alike, and
// a value equal to it is accepted.
std::optional<QString> ExpenseFormScreen::numberRefusal(const QString &text, const QString &field)
{
    if (text.trimmed().isEmpty())
        return field + QStringLiteral(" is required");
    const auto v = readNumber(text);
    // Judged on the value as sent: 0.004 would go out as "0.00".
    if (!v || std::round(*v * 100) / 100 <= 0)
        return field + QStringLiteral(" must be greater than 0");
    if (*v > Money::kMaxAmount)
        return field + QStringLiteral(" cannot be more than ") + Money::rupees(Money::kMaxAmount);
    return std::nullopt;
}

// Shared by the filled-in fields and the request body, so a value is shown and sent in the same
// format.
QString ExpenseFormScreen::twoDecimals(double value)
{
    return Money::fixed(value, 2);
}

// Refills the combo from the provider, restores the selection by id and updates the unit label. It
// runs on provider changes, on a user's choice and after m_itemId is set in code, so it must give
// the same result when called repeatedly.
void ExpenseFormScreen::rebuildItems()
{
    // clear() and addItem() move the current index, and listeners should not see those passing
    // states.
    const QSignalBlocker block(m_itemCombo);
    m_itemCombo->clear();
    if (!m_deps.expenses)
        return;
    const auto &items = m_deps.expenses->expenseItems();
    // The ring shows only while there is nothing to choose from. A reload with items already
    // present leaves the form visible, so the user's typing is not interrupted.
    m_bodyStack->setCurrentIndex(m_deps.expenses->isLoadingItems() && items.isEmpty() ? 0 : 1);
    for (const ExpenseItem &item : items)
        m_itemCombo->addItem(item.name + QStringLiteral(" (") + item.measurementUnit + QLatin1Char(')'),
                             QVariant::fromValue<qlonglong>(item.id));
    // m_itemId is left alone here, so a selection outlives a list that is empty for a while and is
    // found again once the items return.
    if (items.isEmpty())
        return;
    // Resolved by id after every change of the list; an id that is gone falls back to the first.
    std::optional<int64_t> wanted = m_itemId;
    // An earlier selection in this form wins over the saved expense's item, which matters only
    // until the first non-empty list has been seen.
    if (!wanted && m_expense)
        wanted = m_expense->item;
    // The ids went in as qlonglong, so the search uses that type too. With ids 4, 7 and 9, a
    // wanted 7 gives index 1; a wanted 5 gives -1, which becomes index 0 and selects id 4.
    int index = wanted ? m_itemCombo->findData(QVariant::fromValue<qlonglong>(*wanted)) : -1;
    if (index < 0)
        index = 0;
    m_itemCombo->setCurrentIndex(index);
    // Written back because the fallback may have changed the id. After this line m_itemId has a
    // value, which the lookup below relies on.
    m_itemId = m_itemCombo->itemData(index).toLongLong();
    QString unit;
    for (const ExpenseItem &item : items)
        if (item.id == *m_itemId)
            unit = item.measurementUnit;
    m_quantityUnit->setText(unit);
    // Keeps typed digits from running under the unit label. The 16 covers the label's right margin
    // of 12 and a gap of 4, so a unit 20 pixels wide reserves 36.
    m_quantity->setTextMargins(0, 0, unit.isEmpty() ? 0 : m_quantityUnit->fontMetrics().horizontalAdvance(unit) + 16, 0);
}

// An id that is not in the list ends up as the first item, because rebuildItems() resolves it.
// Calling this before the items are loaded works too: the id waits in m_itemId.
void ExpenseFormScreen::selectItem(int64_t id)
{
    m_itemId = id;
    rebuildItems();
}

// Sets the member and the tile together; assigning m_date alone would leave the old date on
// screen. Day and month are not padded, so the fifth of March begins "5/3/".
void ExpenseFormScreen::setExpenseDate(const QDate &date)
{
    m_date = date;
    m_dateTile->setText(QStringLiteral("%1/%2/%3").arg(date.day()).arg(date.month()).arg(date.year()));
}

// An unknown code shows the first entry of the combo but is still kept in m_paymentMode and sent
// as given.
void ExpenseFormScreen::setPaymentMode(const QString &code)
{
    m_paymentMode = code;
    m_modeCombo->setCurrentIndex(std::max(0, m_modeCombo->findData(code)));
}

// Tells requestLeave() whether to ask before closing. A new form is judged by whether something is
// entered, an existing expense by comparing each field with its saved value.
bool ExpenseFormScreen::hasActualChanges() const
{
    // Trimmed just as buildBody() does it, so the comparison is made on the text that would be
    // sent.
    const QString description = m_description->toPlainText().trimmed();
    const QString vendor = m_vendor->text().trimmed();
    if (!m_expense)
        return !m_quantity->text().trimmed().isEmpty() || !m_amount->text().trimmed().isEmpty() || !description.isEmpty()
               || !vendor.isEmpty() || m_itemId.has_value() || (m_receiptUrl && !m_receiptUrl->isEmpty());
    // Compared as numbers, not text, so "5" and "5.00" count as the same. An entry that cannot be
    // read counts as a change, because the user must have altered it.
    const auto q = readNumber(m_quantity->text()), a = readNumber(m_amount->text());
    return !q || *q != m_expense->quantity || !a || *a != m_expense->amount
           || description != m_expense->description.value_or(QString())
           || vendor != m_expense->vendor.value_or(QString()) || m_itemId != m_expense->item
           || m_date.toString(QStringLiteral("yyyy-MM-dd")) != m_expense->expenseDate.datePart()
           || m_paymentMode != m_expense->paymentMode || m_receiptUrl != m_expense->receiptImage || m_pickedThisVisit;
}

void ExpenseFormScreen::message(const QString &text, bool success, int durationMs)
{
    SnackBar bar;
    bar.message = text;
    bar.background = success ? AppColors::success() : AppColors::error();
    bar.durationMs = durationMs;
    snackBars()->show(bar);
}

// Works out the refusals before showing them, so the user sees all problems at once. The return
// value covers the two numbers only; a missing item is marked here, but the caller has to test
// m_itemId itself.
bool ExpenseFormScreen::validate()
{
    const auto q = numberRefusal(m_quantity->text(), QStringLiteral("Quantity"));
    const auto a = numberRefusal(m_amount->text(), QStringLiteral("Amount"));
    ExpenseUi::showError(m_quantityError, q);
    ExpenseUi::showError(m_amountError, a);
    const bool noItem = !m_itemId;
    ExpenseUi::showError(m_itemError, noItem ? std::optional<QString>(QStringLiteral("Please select an expense item")) : std::nullopt);
    return !q && !a;
}

// Needs m_itemId to be set, since it is dereferenced without a check; saveExpense() makes sure of
// that first. Quantity and amount go out as strings with two decimals, not as JSON numbers.
Json ExpenseFormScreen::buildBody(double quantity, double amount) const
{
    Json body = Json::object();
    body["item"] = *m_itemId;
    body["quantity"] = toStdString(twoDecimals(quantity));
    body["amount"] = toStdString(twoDecimals(amount));
    body["expense_date"] = toStdString(m_date.toString(QStringLiteral("yyyy-MM-dd")));
    body["description"] = toStdString(m_description->toPlainText().trimmed());
    body["vendor"] = toStdString(m_vendor->text().trimmed());
    body["payment_mode"] = toStdString(m_paymentMode);
    // Three cases: a current URL is sent; a saved picture that is now gone is sent as null; and
    // with no picture before or now, the key is left out.
    if (m_receiptUrl && !m_receiptUrl->isEmpty())
        body["receipt_image"] = toStdString(*m_receiptUrl);
    else if (m_expense && m_expense->receiptImage && !m_expense->receiptImage->isEmpty())
        body["receipt_image"] = nullptr;  // removed: an omitted key would keep the old picture
    return body;
}

// Resolves to true only after the service has returned the saved expense and the page has been
// told to leave. On a refusal or a failed request it resolves to false and the entries stay in
// place for another try.
QCoro::Task<bool> ExpenseFormScreen::saveExpense()
{
    // Both the button and the "Save & Exit" answer lead here, so the flag keeps a second request
    // from creating the expense twice.
    if (m_saving)
        co_return false;
    if (!validate())
        co_return false;
    // validate() marks the missing item but does not count it in its result, and buildBody() needs
    // it, so it is refused here.
    if (!m_itemId) {
        message(QStringLiteral("Please select an expense item"), false, 4000);
        co_return false;
    }
    m_saving = true;
    renderSaveButton();
    // Taken before the wait. Afterwards the page or either provider may have been destroyed, and a
    // QPointer shows that as null where a plain pointer would dangle.
    QPointer<ExpenseFormScreen> self(this);
    QPointer<ExpenseProvider> expenses = m_deps.expenses;
    QPointer<ExpenseReportProvider> report = m_deps.report;
    const bool editing = m_expense.has_value();
    // Both numbers can be dereferenced because validate() has just accepted the same texts.
    const Json body = buildBody(*readNumber(m_quantity->text()), *readNumber(m_amount->text()));
    m_lastBody = body;
    const int64_t id = editing ? m_expense->id : 0;
    QString failure;
    std::optional<Expense> saved;
    try {
        ExpenseService service(globalApiClient());
        if (editing)
            saved = co_await service.updateExpense(id, body);
        else
            saved = co_await service.createExpense(body);
    } catch (...) {
        // Only the text is kept here; the message has to wait until the page is known to be still
        // there.
        failure = failure_text::textOf(std::current_exception());
    }
    if (!self)
        co_return false;
    // An empty result means the request threw. The button is released so the user can try again.
    if (!saved) {
        m_saving = false;
        renderSaveButton();
        message(QStringLiteral("Error: ") + failure, false, 4000);
        co_return false;
    }
    // The provider gets the expense as the service returned it, not as typed, so lists built on it
    // show the stored values without a reload.
    if (expenses) {
        if (editing)
            expenses->updateExpense(*saved);
        else
            expenses->addExpense(*saved);
    }
    // Cached report figures no longer match once an expense is added or altered.
    if (report)
        report->invalidateCache();
    m_saving = false;
    SnackBar bar;
    bar.message = editing ? QStringLiteral("Expense updated successfully") : QStringLiteral("Expense created successfully");
    bar.background = AppColors::success();
    bar.durationMs = 4000;
    // Looked up while the page is still in place, since leave() pops it. The message is shown
    // after leaving, so the user sees it on the screen behind.
    SnackBarHost *host = SnackBarHost::of(this);
    leave(true);
    if (host)
        host->show(bar);
    co_return true;
}

void ExpenseFormScreen::leave(bool saved)
{
    // Saving and the back button can both end up here, and the flag makes finished go out once and
    // the page be popped once.
    if (m_left)
        return;
    m_left = true;
    // Emitted before the pop, so listeners run while the page still exists.
    emit finished(saved);
    ExpenseUi::pop(this);
}

// Leaves at once when nothing changed; otherwise the answer decides. Closing the dialog without
// choosing matches neither value, so the page stays open.
void ExpenseFormScreen::requestLeave()
{
    if (!hasActualChanges()) {
        leave(false);
        return;
    }
    AppDialog::Spec spec;
    spec.title = QStringLiteral("Unsaved Changes");
    spec.text = QStringLiteral("You have unsaved changes. Do you want to save them before leaving?");
    spec.buttons = {{QStringLiteral("Discard"), QStringLiteral("discard"), AppColors::error(), false},
                    {QStringLiteral("Save & Exit"), QStringLiteral("save"), std::nullopt, false}};
    QPointer<ExpenseFormScreen> self(this);
    AppDialog::show(this, spec, [self](const QVariant &answer) {
        if (!self)
            return;
        if (answer.toString() == QLatin1String("discard"))
            self->leave(false);
        else if (answer.toString() == QLatin1String("save"))
            self->saveExpense();  // leaves on success only; a refusal keeps the entries
    });
}

void ExpenseFormScreen::pickImage(bool camera)
{
    QString file;
    try {
        // Thrown inside the try so that a missing camera takes the same route to the user as a
        // picker that fails.
        if (camera)
            throw NoCamera();
        const QStringList files = m_deps.picker->pickImages();
        // An empty list means nothing was chosen, which is no error and leaves the current receipt
        // as it is.
        if (files.isEmpty())
            return;
        // An expense holds one receipt, so just the first of several chosen files is used.
        file = files.front();
    } catch (...) {
        message(QStringLiteral("Failed to pick image: ") + failure_text::textOf(std::current_exception()), false, 4000);
        return;
    }
    uploadImage(file);
}

void ExpenseFormScreen::removeImage()
{
    // Both must go: renderReceipt() shows a picture as long as either is set. The server learns of
    // the removal at the next save.
    m_pickedFile.reset();
    m_receiptUrl.reset();
    renderReceipt();
}

// Uploads the file and, on success, makes the returned URL the receipt. The path is taken by value
// because the coroutine may outlive the caller's string.
QCoro::Task<void> ExpenseFormScreen::uploadImage(QString file)
{
    const std::optional<QString> previous = m_receiptUrl;
    m_pickedFile = file;
    m_pickedThisVisit = true;
    // Set before both render calls, which read it: the panel switches to its progress text and the
    // save button turns busy, as the new URL is not known yet.
    m_uploading = true;
    renderReceipt();
    renderSaveButton();
    QPointer<ExpenseFormScreen> self(this);
    const Json answer = co_await globalApiClient().uploadImage(file);
    if (!self)
        co_return;
    m_uploading = false;
    const std::string url = answer.is_object() ? answer.value("url", std::string()) : std::string();
    // Success needs all three: a JSON object, a true "success" and a non-empty "url". The object
    // check comes first because value() cannot be used on other JSON types.
    if (answer.is_object() && answer.value("success", false) && !url.empty()) {
        m_receiptUrl = QString::fromStdString(url);
        message(QStringLiteral("Receipt image uploaded successfully"), true, 2000);
    } else {
        // Goes back to the state before the pick, so a failed replacement shows the earlier
        // picture again, or the empty panel if there was none.
        m_pickedFile.reset();
        m_receiptUrl = previous;
        const std::string error = answer.is_object() ? answer.value("error", std::string("Failed to upload image"))
                                                     : std::string("Failed to upload image");
        message(QStringLiteral("Failed to upload image: Exception: ") + QString::fromStdString(error), false, 3000);
    }
    renderReceipt();
    renderSaveButton();
}

// Hides all the panel's parts, then shows those for the current state. The order of the tests is
// the priority: a running upload, no picture, the local file, the remote image.
void ExpenseFormScreen::renderReceipt()
{
    const bool remote = m_receiptUrl && !m_receiptUrl->isEmpty();
    m_receiptPreview->setVisible(false);
    m_receiptRemote->setVisible(false);
    m_receiptText->setVisible(false);
    m_removeReceipt->setVisible(false);
    m_changeBadge->setVisible(false);
    if (m_uploading) {
        m_receiptText->setText(QStringLiteral("Uploading image..."));
        m_receiptText->setVisible(true);
        return;
    }
    if (!m_pickedFile && !remote) {
        m_receiptText->setText(QStringLiteral("Tap to add receipt image\nCamera or Gallery"));
        m_receiptText->setVisible(true);
        return;
    }
    // After an upload both the file and the URL are set. The local file wins, so the picture need
    // not be downloaded again.
    if (m_pickedFile) {
        QImageReader reader(*m_pickedFile);
        // Applies the orientation stored in the image file, without which many phone photos would
        // appear on their side.
        reader.setAutoTransform(true);
        const QImage image = reader.read();
        // Fits the picture within 600 by 180 without distortion: 1200 by 900 shrinks by 0.2 to 240
        // by 180. That height fits in the 200-pixel panel, which leaves 184 inside its margins.
        m_receiptPreview->setPixmap(QPixmap::fromImage(image.scaled(QSize(600, 180), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
        m_receiptPreview->setVisible(true);
    } else {
        m_receiptRemote->setUrl(*m_receiptUrl);
        m_receiptRemote->setVisible(true);
    }
    m_removeReceipt->setVisible(true);
    // The picture shares one grid cell with the button and the badge, so both are raised to stay
    // visible and, for the button, clickable.
    m_removeReceipt->raise();
    m_changeBadge->setVisible(true);
    m_changeBadge->raise();
}

// Busy while either a save or an upload runs, so one ending does not hide the other. The label is
// passed in each time and must match the text set in the constructor.
void ExpenseFormScreen::renderSaveButton()
{
    m_saveRing->setBusy(m_saving || m_uploading, m_expense ? QStringLiteral("Update Expense") : QStringLiteral("Create Expense"));
}

// Lets the user create an expense item without leaving the form. The dialog checks the name and
// hands over to addItem(), which closes it on success.
void ExpenseFormScreen::showAddItemDialog()
{
    auto *card = new QFrame;
    card->setObjectName(QStringLiteral("addItemDialog"));
    card->setProperty("card", true);
    auto *col = new QVBoxLayout(card);
    col->setContentsMargins(20, 20, 20, 20);
    col->setSpacing(8);
    auto *head = new QHBoxLayout;
    auto *title = new QLabel(QStringLiteral("Add New Expense Item"));
    AppTextStyles::heading3().withThemeColor(ThemeTextRole::Primary).applyTo(title);
    head->addWidget(title, 1);
    auto *closeButton = new QPushButton;
    closeButton->setProperty("kind", QStringLiteral("text"));
    followTheme(closeButton, QStringLiteral("icon"), [=] { closeButton->setIcon(QIcon(AppIcons::pixmap(AppIcons::close, 20, AppColors::getTextSecondaryColor()))); });
    head->addWidget(closeButton);
    col->addLayout(head);
    col->addWidget(ExpenseUi::fieldLabel(QStringLiteral("Item Name *")));
    auto *name = new QLineEdit;
    name->setObjectName(QStringLiteral("itemNameField"));
    TextLimit::apply(name, FieldLimits::forKey("name"));
    name->setPlaceholderText(QStringLiteral("e.g., Rice, Oil"));
    col->addWidget(name);
    auto *nameError = ExpenseUi::errorLabel(QStringLiteral("itemNameError"));
    col->addWidget(nameError);
    col->addWidget(ExpenseUi::fieldLabel(QStringLiteral("Measurement Unit")));
    auto *group = new QButtonGroup(card);
    QWidget *chips = ExpenseUi::unitChips(group);
    col->addWidget(chips);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto *cancel = new QPushButton(QStringLiteral("Cancel"));
    cancel->setProperty("kind", QStringLiteral("text"));
    auto *add = new QPushButton(QStringLiteral("Add Item"));
    add->setObjectName(QStringLiteral("addItemButton"));
    buttons->addWidget(cancel);
    buttons->addWidget(add);
    col->addLayout(buttons);
    ModalOverlay *overlay = ModalOverlay::open(this, card, ModalOverlay::Options{});
    connect(cancel, &QPushButton::clicked, overlay, [overlay] { overlay->close(false); });
    connect(closeButton, &QPushButton::clicked, overlay, [overlay] { overlay->close(false); });
    QPointer<ExpenseFormScreen> self(this);
    QPointer<QWidget> dialog(card);
    // The card is the connection's context and owns the widgets captured as plain pointers, so
    // they live as long as the slot can run. The form is not owned by it and is guarded.
    connect(add, &QPushButton::clicked, card, [self, dialog, name, nameError, group, add] {
        const QString trimmed = name->text().trimmed();
        const std::optional<QString> refusal = ExpenseItemFormScreen::nameRefusal(trimmed);
        ExpenseUi::showError(nameError, refusal);
        if (refusal || !self)
            return;
        // Prevents a second press from creating the item twice; addItem() enables the button again
        // if the request fails.
        add->setEnabled(false);
        // The chip's text is itself the unit that is sent, and "other" stands in when no chip is
        // checked.
        const QString unit = group->checkedButton() ? group->checkedButton()->text() : QStringLiteral("other");
        self->addItem(trimmed, unit, dialog);
    });
}

// Creates the item, selects it in the form and closes the dialog. If the user has closed the
// dialog in the meantime, the item is still added and selected.
QCoro::Task<void> ExpenseFormScreen::addItem(QString name, QString unit, QPointer<QWidget> dialog)
{
    QPointer<ExpenseFormScreen> self(this);
    QPointer<ExpenseProvider> expenses = m_deps.expenses;
    try {
        ExpenseService service(globalApiClient());
        const ExpenseItem item = co_await service.createExpenseItem(unit, name);
        if (!self)
            co_return;
        // Must come before the rebuild below: with the new id not yet in the provider's list,
        // rebuildItems() would fall back to the first item.
        if (expenses)
            expenses->addExpenseItem(item);
        m_itemId = item.id;
        rebuildItems();
        // The dialog is known here by its card, so its overlay is found by comparing contents;
        // other open overlays are left alone.
        for (ModalOverlay *overlay : ModalOverlay::openOverlays(this))
            if (dialog && overlay->content() == dialog)
                overlay->close(true);
        if (expenses)
            co_await expenses->loadExpenseItems(true);
    } catch (...) {
        if (!self)
            co_return;
        // The dialog may still be open with the name typed in, so its button is enabled for
        // another try. It is looked up by object name, which has to match the one set in
        // showAddItemDialog().
        if (dialog)
            if (auto *add = dialog->findChild<QPushButton *>(QStringLiteral("addItemButton")))
                add->setEnabled(true);
        message(QStringLiteral("Error: ") + failure_text::textOf(std::current_exception()), false, 4000);
    }
}

}  // namespace quorvel
