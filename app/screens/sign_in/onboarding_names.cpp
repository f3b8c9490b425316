#include "app/screens/sign_in/onboarding_names.h"

#include <QStringList>

namespace quorvel {

QString OnboardingNames::toTitleCase(const QString &text)
{
    if (text.isEmpty())
        return text;
    QStringList pieces = text.toLower().split(QLatin1Char(' '));
    for (QString &piece : pieces) {
        if (!piece.isEmpty())
            piece = piece.left(1).toUpper() + piece.mid(1);
    }
    return pieces.join(QLatin1Char(' '));
}

OnboardingNames::Names OnboardingNames::processNames(const QString &firstName, const QString &lastName)
{
    Names out{firstName, lastName};
    const QString f = firstName.trimmed();
    const QString l = lastName.trimmed();
    if (!f.isEmpty())
        out.firstName = toTitleCase(f);
    if (l.isEmpty() && !f.isEmpty()) {
        const QStringList parts = f.split(QLatin1Char(' '));
        if (parts.size() >= 2) {
            out.firstName = toTitleCase(parts.first());
            out.lastName = toTitleCase(parts.mid(1).join(QLatin1Char(' ')));
        }
    }
    if (!l.isEmpty())
        out.lastName = toTitleCase(l);
    return out;
}

}  // namespace quorvel
