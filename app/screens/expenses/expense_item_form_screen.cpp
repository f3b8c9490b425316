#include "app/screens/expenses/expense_item_form_screen.h"

#include "app/api/api_client.h"
#include "app/api/expense_service.h"
#include "app/api/failure_text.h"
#include "app/providers/expense_provider.h"
#include "app/theme/app_colors.h"
#include "app/theme/app_text_styles.h"
#include "app/widgets/app_icons.h"
#include "app/widgets/flow_layout.h"
#include "app/widgets/navigator.h"
#include "app/widgets/snack_bar_host.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

namespace quorvel {

namespace {
const QStringList kUnits = {QStringLiteral("kg"),  QStringLiteral("liter"),  QStringLiteral("piece"), QStringLiteral("box"),
                            QStringLiteral("pack"), QStringLiteral("bottle"), QStringLiteral("can"),   QStringLiteral("packet"),
                            QStringLiteral("bag"), QStringLiteral("tray"),   QStringLiteral("other")};

QLabel *caption(const QString &text)
{
    auto *l = new QLabel(text);
    AppTextStyles::body().withWeight(600).withColor(AppColors::getTextPrimaryColor()).applyTo(l);
    return l;
}

QLabel *errorLine(const QString &name)
{
    auto *l = new QLabel;
    l->setObjectName(name);
    AppTextStyles::caption().withColor(AppColors::error()).applyTo(l);
    l->setVisible(false);
    return l;
}

void setError(QLabel *label, const std::optional<QString> &text)
{
    label->setText(text.value_or(QString()));
    label->setVisible(text.has_value());
}
}  // namespace

ExpenseItemFormScreen::ExpenseItemFormScreen(ExpenseProvider *expenses, std::optional<ExpenseItem> item, QWidget *parent)
    : QWidget(parent), m_expenses(expenses), m_item(std::move(item))
{
    setObjectName(QStringLiteral("ExpenseItemFormScreen"));
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(8);
    auto *appBar = new QWidget;
    appBar->setObjectName(QStringLiteral("appBar"));
    auto *bar = new QHBoxLayout(appBar);
    bar->setContentsMargins(8, 8, 8, 8);
    auto *back = new QPushButton;
    back->setObjectName(QStringLiteral("backButton"));
    back->setProperty("kind", QStringLiteral("text"));
    back->setIcon(QIcon(AppIcons::pixmap(AppIcons::chevronLeft, 22, AppColors::getTextPrimaryColor())));
    back->setFixedSize(40, 40);
    connect(back, &QPushButton::clicked, this, &ExpenseItemFormScreen::leave);
    bar->addWidget(back);
    auto *title = new QLabel(m_item ? QStringLiteral("Edit Expense Item") : QStringLiteral("Add Expense Item"));
    title->setObjectName(QStringLiteral("appBarTitle"));
    bar->addWidget(title, 1);
    col->addWidget(appBar);

    auto *body = new QWidget;
    auto *bl = new QVBoxLayout(body);
    bl->setContentsMargins(24, 8, 24, 24);
    bl->setSpacing(8);
    bl->addWidget(caption(QStringLiteral("Item Name *")));
    m_name = new QLineEdit;
    m_name->setObjectName(QStringLiteral("nameField"));
    m_name->setPlaceholderText(QStringLiteral("Enter expense item name"));
    bl->addWidget(m_name);
    m_nameError = errorLine(QStringLiteral("nameError"));
    bl->addWidget(m_nameError);
    bl->addWidget(caption(QStringLiteral("Measurement Unit")));
    auto *chips = new QWidget;
    auto *flow = new FlowLayout(chips, 6, 6);
    m_units = new QButtonGroup(this);
    m_units->setExclusive(true);
    for (const QString &unit : kUnits) {
        auto *chip = new QPushButton(unit);
        chip->setObjectName(QStringLiteral("unit_") + unit);
        chip->setProperty("chip", true);
        chip->setCheckable(true);
        m_units->addButton(chip);
        flow->addWidget(chip);
    }
    bl->addWidget(chips);
    bl->addWidget(caption(QStringLiteral("Category ID (Optional)")));
    m_category = new QLineEdit;
    m_category->setObjectName(QStringLiteral("categoryField"));
    m_category->setPlaceholderText(QStringLiteral("Enter category ID if available"));
    m_category->setInputMethodHints(Qt::ImhDigitsOnly);
    bl->addWidget(m_category);
    m_categoryError = errorLine(QStringLiteral("categoryError"));
    bl->addWidget(m_categoryError);
    m_saveButton = new QPushButton(m_item ? QStringLiteral("Update Expense Item") : QStringLiteral("Create Expense Item"));
    m_saveButton->setObjectName(QStringLiteral("saveButton"));
    m_saveButton->setMinimumHeight(48);
    connect(m_saveButton, &QPushButton::clicked, this, [this] { save(); });
    bl->addSpacing(12);
    bl->addWidget(m_saveButton);
    bl->addStretch(1);
    col->addWidget(body, 1);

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
    if (SnackBarHost *host = SnackBarHost::of(this))
        return host;
    if (!m_ownSnackBars)
        m_ownSnackBars = new SnackBarHost(this);
    return m_ownSnackBars;
}

std::optional<QString> ExpenseItemFormScreen::nameRefusal(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return QStringLiteral("Item name is required");
    if (trimmed.size() < 2)
        return QStringLiteral("Item name must be at least 2 characters");
    return std::nullopt;
}

std::optional<QString> ExpenseItemFormScreen::categoryRefusal(const QString &text, std::optional<int64_t> *category)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) {
        if (category)
            category->reset();
        return std::nullopt;
    }
    static const QRegularExpression integer(QStringLiteral("^[+-]?[0-9]+$"));
    bool ok = false;
    const qlonglong value = trimmed.toLongLong(&ok);
    if (!integer.match(trimmed).hasMatch() || !ok)
        return QStringLiteral("Category ID must be a number");
    if (category)
        *category = value;
    return std::nullopt;
}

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

void ExpenseItemFormScreen::leave()
{
    if (m_left)
        return;
    m_left = true;
    emit finished(false);
    if (Navigator *n = Navigator::of(this))
        n->pop();
    else
        close();
}

QCoro::Task<bool> ExpenseItemFormScreen::save()
{
    if (m_saving || m_left)
        co_return false;
    std::optional<int64_t> category;
    const auto nameProblem = nameRefusal(m_name->text());
    const auto categoryProblem = categoryRefusal(m_category->text(), &category);
    setError(m_nameError, nameProblem);
    setError(m_categoryError, categoryProblem);
    if (nameProblem || categoryProblem)
        co_return false;
    m_saving = true;
    m_saveButton->setEnabled(false);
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
            saved = co_await service.createExpenseItem(unit.isEmpty() ? QStringLiteral("other") : unit, name, category);
        }
    } catch (...) {
        failure = failure_text::textOf(std::current_exception());
    }
    if (!self || m_left)
        co_return false;  // closed meanwhile: the result is dropped
    m_saving = false;
    m_saveButton->setEnabled(true);
    if (!saved) {
        message(QStringLiteral("Error: ") + failure, false);
        co_return false;
    }
    if (expenses) {
        if (editing)
            expenses->updateExpenseItem(*saved);
        else
            expenses->addExpenseItem(*saved);
    }
    SnackBarHost *host = SnackBarHost::of(this);
    SnackBar bar;
    bar.message = editing ? QStringLiteral("Expense item updated successfully") : QStringLiteral("Expense item created successfully");
    bar.background = AppColors::success();
    m_left = true;
    emit finished(true);
    if (Navigator *n = Navigator::of(this))
        n->pop();
    else
        close();
    if (host)
        host->show(bar);
    co_return true;
}

}  // namespace quorvel
