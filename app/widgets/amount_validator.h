#pragma once

#include <QString>
#include <QValidator>

class QLineEdit;

namespace quorvel {

// Keeps an amount field to what a bill can hold: digits with at most one
// decimal point, never above Money::kMaxAmount. A key press that would leave
// anything else is refused, and the reason is shown at the field. Text put
// in by the program (a stored amount) is not refused; the screens' own reading
// of the field still checks it.
class AmountValidator : public QValidator {
    Q_OBJECT
public:
    explicit AmountValidator(QObject *parent = nullptr);

    State validate(QString &input, int &pos) const override;

    // Why `text` is refused, or an empty text when it is not.
    static QString refusalFor(const QString &text);

    // Installs a validator on `field` (owned by it) that shows the reason
    // for each refused key press beside the field.
    static AmountValidator *install(QLineEdit *field);

    // The last reason shown (empty before any refusal).
    const QString &lastRefusal() const { return m_lastRefusal; }

private:
    mutable QString m_lastRefusal;
};

}  // namespace quorvel
