/*
 * Builds a form that creates an expense item or edits the one it was given, and sends it to the
 * back end. A save first runs the two static refusal checks, then awaits the service call, then
 * hands the returned item to the provider and leaves. m_saving blocks a second save while one is
 * under way, and m_left marks a form that has already closed, so a late answer is dropped. Whether
 * an item was passed in decides the titles, the button text and which service call is used.
 */
#include "app/screens/expenses/expense_item_form_screen.h"

#include "app/api/api_client.h"
#include "app/api/expense_service.h"
#include "app/api/failure_text.h"
#include "app/providers/expense_provider.h"
#include "app/screens/expenses/expense_ui.h"
#include "app/screens/reports/report_widgets.h"
#include "app/theme/app_colors.h"
#include "app/theme/app_text_styles.h"
#include "app/widgets/button_busy_ring.h"
#include "app/widgets/snack_bar_host.h"
#include "app/utils/field_limits.h"
#include "app/widgets/text_limit.h"

#include <QButtonGroup>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

namespace quorvel {

ExpenseItemFormScreen::ExpenseItemFormScreen(ExpenseProvider *expenses, std::optional<ExpenseItem> item, QWidget *parent)
    : QWidget(parent), m_expenses(expenses), m_item(std::move(item))
{
    setObjectName(QStringLiteral("ExpenseItemFormScreen"));
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(8);
    col->addWidget(ReportWidgets::appBar(this, m_item ? QStringLiteral("Edit Expense Item") : QStringLiteral("Add Expense Item"),
                                         QString(), [this] { leave(false); }));

    auto *body = new QWidget;
    auto *bl = new QVBoxLayout(body);
    bl->setContentsMargins(24, 8, 24, 24);
    bl->setSpacing(8);
    bl->addWidget(ExpenseUi::fieldLabel(QStringLiteral("Item Name *")));
    m_name = new QLineEdit;
    m_name->setObjectName(QStringLiteral("nameField"));
    TextLimit::apply(m_name, FieldLimits::forKey("name"));
    m_name->setPlaceholderText(QStringLiteral("Enter expense item name"));
    bl->addWidget(m_name);
    m_nameError = ExpenseUi::errorLabel(QStringLiteral("nameError"));
    bl->addWidget(m_nameError);
    bl->addWidget(ExpenseUi::fieldLabel(QStringLiteral("Measurement Unit")));
    // The group has to exist before unitChips() receives it; chooseUnit() and save() later read
    // the unit from its buttons' texts.
    m_units = new QButtonGroup(this);
    bl->addWidget(ExpenseUi::unitChips(m_units));
    bl->addWidget(ExpenseUi::fieldLabel(QStringLiteral("Category ID (Optional)")));
    m_category = new QLineEdit;
    m_category->setObjectName(QStringLiteral("categoryField"));
    m_category->setPlaceholderText(QStringLiteral("Enter category ID if available"));
    // The hint only influences on-screen keyboards. Other text can still be typed or pasted, so
    // categoryRefusal() does the real check.
    m_category->setInputMethodHints(Qt::ImhDigitsOnly);
    bl->addWidget(m_category);
    m_categoryError = ExpenseUi::errorLabel(QStringLiteral("categoryError"));
    bl->addWidget(m_categoryError);
    m_saveButton = new QPushButton(m_item ? QStringLiteral("Update Expense Item") : QStringLiteral("Create Expense Item"));
    m_saveButton->setObjectName(QStringLiteral("saveButton"));
    m_saveButton->setMinimumHeight(48);
    m_saveRing = new ButtonBusyRing(m_saveButton, Qt::white);
    // The returned task is dropped here. QCoro tasks start at once and run on without their
    // handle, so the save still completes.
    connect(m_saveButton, &QPushButton::clicked, this, [this] { save(); });
    bl->addSpacing(12);
    bl->addWidget(m_saveButton);
    bl->addStretch(1);
    col->addWidget(body, 1);

    // When editing, the fields start from the stored item. An item without a category leaves that
    // field empty, which categoryRefusal() reads as no category.
    if (m_item) {
        m_name->setText(m_item->name);
        chooseUnit(m_item->measurementUnit);
        if (m_item->category)
            m_category->setText(QString::number(*m_item->category));
    }
}

ExpenseItemFormScreen::~ExpenseItemFormScreen() = default;

SnackBarHost *ExpenseItemFormScreen::snackBars()
{
    return SnackBarHost::ofOrOwn(this, m_ownSnackBars);
}

// Surrounding blanks don't count: "  a " is trimmed to one character and refused, while "ab"
// passes. save() trims the same way, so the checked name is the one sent.
std::optional<QString> ExpenseItemFormScreen::nameRefusal(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return QStringLiteral("Item name is required");
    if (trimmed.size() < 2)
        return QStringLiteral("Item name must be at least 2 characters");
    return std::nullopt;
}

// Writes *category only when the text is accepted: blank text resets it, a valid number sets it,
// and a refusal leaves it untouched. The pointer may be null when only the verdict is wanted.
std::optional<QString> ExpenseItemFormScreen::categoryRefusal(const QString &text, std::optional<int64_t> *category)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) {
        if (category)
            category->reset();
        return std::nullopt;
    }
    // Both tests are needed. The pattern admits just a sign and ASCII digits, so "12a" fails; the
    // conversion catches overflow, so 9223372036854775808 matches the pattern but is still
    // refused. "+12" gives 12 and "-5" gives -5.
    static const QRegularExpression integer(QStringLiteral("^[+-]?[0-9]+$"));
    bool ok = false;
    const qlonglong value = trimmed.toLongLong(&ok);
    if (!integer.match(trimmed).hasMatch() || !ok)
        return QStringLiteral("Category ID must be a number");
    if (category)
        *category = value;
    return std::nullopt;
}

// Matches the button text exactly, including case. A unit that has no button leaves the current
// selection as it is.
void ExpenseItemFormScreen::chooseUnit(const QString &unit)
{
    for (QAbstractButton *b : m_units->buttons())
        if (b->text() == unit)
            b->setChecked(true);
}

void ExpenseItemFormScreen::message(const QString &text, bool success)
{
    SnackBar bar;
    bar.message = text;
    bar.background = success ? AppColors::success() : AppColors::error();
    snackBars()->show(bar);
}

// Runs once at most. m_left is set before the signal, so a handler that calls back into leave()
// returns at once, and listeners hear of the result before the form is popped.
void ExpenseItemFormScreen::leave(bool saved)
{
    if (m_left)
        return;
    m_left = true;
    emit finished(saved);
    ExpenseUi::pop(this);
}

QCoro::Task<bool> ExpenseItemFormScreen::save()
{
    if (m_saving || m_left)
        co_return false;
    std::optional<int64_t> category;
    // Both fields are checked before returning, so the user sees both refusals in one go.
    const auto nameProblem = nameRefusal(m_name->text());
    const auto categoryProblem = categoryRefusal(m_category->text(), &category);
    ExpenseUi::showError(m_nameError, nameProblem);
    ExpenseUi::showError(m_categoryError, categoryProblem);
    if (nameProblem || categoryProblem)
        co_return false;
    // Set before the first suspension, so another click during the request returns false instead
    // of sending the item twice.
    m_saving = true;
    m_saveRing->setBusy(true, QString());
    // The form and the provider can each be destroyed while the request is awaited, so both are
    // watched separately. The name, unit and mode are copied into locals for use across the wait.
    QPointer<ExpenseItemFormScreen> self(this);
    QPointer<ExpenseProvider> expenses = m_expenses;
    const QString name = m_name->text().trimmed();
    const QString unit = m_units->checkedButton() ? m_units->checkedButton()->text() : QString();
    const bool editing = m_item.has_value();
    std::optional<ExpenseItem> saved;
    QString failure;
    try {
        ExpenseService service(globalApiClient());
        if (editing) {
            Json body = Json::object();
            body["name"] = toStdString(name);
            if (!unit.isEmpty())
                body["measurement_unit"] = toStdString(unit);
            if (category)
                body["category"] = *category;  // an emptied field leaves the category as it was
            saved = co_await service.updateExpenseItem(m_item->id, body);
        } else {
            // A new item with no chosen unit is sent as "other", whereas an update leaves the unit
            // out of the body.
            const QString sentUnit = unit.isEmpty() ? QStringLiteral("other") : unit;
            saved = co_await service.createExpenseItem(sentUnit, name, category);
        }
    } catch (...) {
        // The text is taken inside the handler, where the exception is current; the failure itself
        // is dealt with further down, after the check that the form still exists.
        failure = failure_text::textOf(std::current_exception());
    }
    // The order matters: m_left is a member and may be read only once self is known to be alive.
    if (!self || m_left)
        co_return false;  // closed meanwhile: the result is dropped
    m_saving = false;
    m_saveRing->setBusy(false, editing ? QStringLiteral("Update Expense Item") : QStringLiteral("Create Expense Item"));
    // Nothing was saved, so the form stays open with its entries, and m_saving is already cleared
    // for another try.
    if (!saved) {
        message(QStringLiteral("Error: ") + failure, false);
        co_return false;
    }
    // The provider is updated before leave(), so handlers of finished(true) already find the new
    // or changed item there.
    if (expenses) {
        if (editing)
            expenses->updateExpenseItem(*saved);
        else
            expenses->addExpenseItem(*saved);
    }
    // The host is looked up while the form is still in its parent's tree, because leave() pops it.
    // The form's own fallback host is not used, since it would go away with the form; without an
    // outer host no message appears.
    SnackBarHost *host = SnackBarHost::of(this);
    SnackBar bar;
    bar.message = editing ? QStringLiteral("Expense item updated successfully") : QStringLiteral("Expense item created successfully");
    bar.background = AppColors::success();
    leave(true);
    if (host)
        host->show(bar);
    co_return true;
}

}  // namespace quorvel
