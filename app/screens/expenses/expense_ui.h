#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <utility>
#include <vector>

class QButtonGroup;
class QLabel;
class QWidget;

namespace quorvel {

// Pieces the expense screens and forms share: the form's labels and error
// lines, the unit chips, the payment modes, and how a screen is opened.
class ExpenseUi {
public:
    ExpenseUi() = delete;

    // The measurement units an item may have, in the order they are offered.
    static const QStringList &units();
    // The payment modes: the code sent to the back end and its label.
    static const std::vector<std::pair<QString, QString>> &paymentModes();

    // A field's label (bold body text) over its input.
    static QLabel *fieldLabel(const QString &text);
    // An error line under a field, hidden until it has a text.
    static QLabel *errorLabel(const QString &objectName);
    // Shows `text` in an error line, or hides the line when there is none.
    static void showError(QLabel *label, const std::optional<QString> &text);
    // The units as checkable chips ("unit_<unit>") flowing over the width, one
    // at a time checked through `group`.
    static QWidget *unitChips(QButtonGroup *group);

    // Pushes `screen` over `from`'s navigator, or shows it as a window of its
    // own (deleted when closed) where there is none.
    static void push(QWidget *from, QWidget *screen);
    // Takes `screen` off its navigator, or closes its window where there is none.
    static void pop(QWidget *screen);
};

}  // namespace quorvel
