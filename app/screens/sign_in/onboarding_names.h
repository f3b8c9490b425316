#pragma once

#include <QString>

namespace quorvel {

// How the names entered on the first onboarding step are tidied when the
// step is left: both title-cased, and a first name of several words with no
// last name split into a first name and a last name.
class OnboardingNames {
public:
    OnboardingNames() = delete;

    struct Names {
        QString firstName;
        QString lastName;
        bool operator==(const Names &) const = default;
    };

    // Lower-cases the text, splits it at every single space (runs of spaces
    // give empty pieces, which come back unchanged) and upper-cases the first
    // character of each non-empty piece.
    static QString toTitleCase(const QString &text);
    static Names processNames(const QString &firstName, const QString &lastName);
};

}  // namespace quorvel
