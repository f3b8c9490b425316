/*
 * Keeps unacceptable amounts out of a line edit and tells the user why. validate() stores the
 * reason and returns Invalid, which makes the field reject the edit and emit inputRejected; the
 * handler from install() then shows that stored reason.
 */
#include "app/widgets/amount_validator.h"

#include "app/theme/app_colors.h"
#include "app/utils/money.h"
#include "app/widgets/snack_bar_host.h"

#include <QLineEdit>
#include <QRegularExpression>
#include <QToolTip>

namespace quorvel {

namespace {
constexpr int kMessageMs = 4000;
}

AmountValidator::AmountValidator(QObject *parent) : QValidator(parent) {}

QString AmountValidator::refusalFor(const QString &text)
{
    static const QRegularExpression plain(QStringLiteral("^[0-9]*(\\.[0-9]*)?$"));
    // Tested before the pattern, which would also refuse a minus sign but with the less helpful
    // message.
    if (text.contains(u'-'))
        return QStringLiteral("An amount cannot be negative");
    if (!plain.match(text).hasMatch())
        return QStringLiteral("Enter the amount in digits, like 250 or 99.50");
    bool ok = false;
    const double value = text.toDouble(&ok);
    // The limit itself is accepted. Empty text and a lone "." do not convert, so ok is false and
    // they pass without a refusal.
    if (ok && value > Money::kMaxAmount)
        return QStringLiteral("An amount cannot be more than %1").arg(Money::rupees(Money::kMaxAmount));
    return {};
}

QValidator::State AmountValidator::validate(QString &input, int &) const
{
    const QString refusal = refusalFor(input);
    if (!refusal.isEmpty()) {
        m_lastRefusal = refusal;
        return Invalid;
    }
    // A lone "." is on its way to an amount.
    return input == QStringLiteral(".") ? Intermediate : Acceptable;
}

AmountValidator *AmountValidator::install(QLineEdit *field)
{
    // The field is the parent and so owns the validator; the captured pointers below stay valid as
    // long as the connection.
    auto *validator = new AmountValidator(field);
    field->setValidator(validator);
    QObject::connect(field, &QLineEdit::inputRejected, field, [field, validator] {
        // The field also rejects input for reasons of its own, such as its maximum length; with no
        // refusal recorded there is nothing to show.
        if (validator->lastRefusal().isEmpty())
            return;
        // The one message style: a bar that can be dismissed and keeps clear
        // of the buttons. A field outside any screen (no host) gets a tip.
        if (SnackBarHost *host = SnackBarHost::of(field)) {
            SnackBar bar;
            bar.message = validator->lastRefusal();
            bar.background = AppColors::error();
            bar.durationMs = kMessageMs;
            host->show(bar);
            return;
        }
        QToolTip::showText(field->mapToGlobal(QPoint(0, field->height())), validator->lastRefusal(), field, {},
                           kMessageMs);
    });
    return validator;
}

}  // namespace quorvel
