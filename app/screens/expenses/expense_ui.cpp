/*
 * Builds the labels, error lines and unit chips used by the expense forms, and opens and closes
 * screens for them. The two lists are function-local statics, built on the first call and then
 * handed out by reference. An error line starts hidden from errorLabel and is afterwards driven by
 * showError alone. push and pop mirror each other: both look for a Navigator first and otherwise
 * treat the screen as a window.
 */
#include "app/screens/expenses/expense_ui.h"

#include "app/theme/app_colors.h"
#include "app/theme/app_text_styles.h"
#include "app/theme/theme_follow.h"
#include "app/widgets/button_text.h"
#include "app/widgets/flow_layout.h"
#include "app/widgets/navigator.h"

#include <QButtonGroup>
#include <QLabel>
#include <QPushButton>

namespace quorvel {

const QStringList &ExpenseUi::units()
{
    static const QStringList units = {QStringLiteral("kg"),  QStringLiteral("liter"),  QStringLiteral("piece"), QStringLiteral("box"),
                                      QStringLiteral("pack"), QStringLiteral("bottle"), QStringLiteral("can"),   QStringLiteral("packet"),
                                      QStringLiteral("bag"), QStringLiteral("tray"),   QStringLiteral("other")};
    return units;
}

const std::vector<std::pair<QString, QString>> &ExpenseUi::paymentModes()
{
    static const std::vector<std::pair<QString, QString>> modes = {
        {QStringLiteral("cash"), QStringLiteral("Cash")},   {QStringLiteral("card"), QStringLiteral("Card")},
        {QStringLiteral("upi"), QStringLiteral("UPI")},     {QStringLiteral("bank_transfer"), QStringLiteral("Bank Transfer")},
        {QStringLiteral("cheque"), QStringLiteral("Cheque")}, {QStringLiteral("other"), QStringLiteral("Other")},
    };
    return modes;
}

QLabel *ExpenseUi::fieldLabel(const QString &text)
{
    auto *l = new QLabel(text);
    AppTextStyles::body().withWeight(600).withThemeColor(ThemeTextRole::Primary).applyTo(l);
    return l;
}

QLabel *ExpenseUi::errorLabel(const QString &objectName)
{
    auto *l = new QLabel;
    l->setObjectName(objectName);
    AppTextStyles::caption().withColor(AppColors::error()).applyTo(l);
    l->setVisible(false);
    return l;
}

void ExpenseUi::showError(QLabel *label, const std::optional<QString> &text)
{
    // A missing text also empties the label, so an old message can't reappear if the label is made
    // visible later.
    label->setText(text.value_or(QString()));
    label->setVisible(text.has_value());
}

QWidget *ExpenseUi::unitChips(QButtonGroup *group)
{
    auto *chips = new QWidget;
    auto *flow = new FlowLayout(chips, 6, 6);
    // In an exclusive group, checking one chip unchecks the other, and clicking the checked chip
    // leaves it checked. None is checked here, so checkedButton() is null until a chip is picked.
    group->setExclusive(true);
    for (const QString &unit : units()) {
        auto *chip = new QPushButton(literalButtonText(unit));
        chip->setObjectName(QStringLiteral("unit_") + unit);
        chip->setProperty("chip", true);
        chip->setCheckable(true);
        group->addButton(chip);
        flow->addWidget(chip);
    }
    return chips;
}

void ExpenseUi::push(QWidget *from, QWidget *screen)
{
    if (Navigator *n = Navigator::of(from)) {
        n->push(screen);
    } else {
        // No navigator takes the screen here, so the window has to delete itself on closing.
        screen->setAttribute(Qt::WA_DeleteOnClose);
        screen->show();
    }
}

void ExpenseUi::pop(QWidget *screen)
{
    // For a window opened by push, close() also deletes the screen, so callers must not use the
    // pointer afterwards.
    if (Navigator *n = Navigator::of(screen))
        n->pop();
    else
        screen->close();
}

}  // namespace quorvel
