#pragma once

#include <QString>

#include <optional>

namespace quorvel {

// The rules of the phone-number field: only the ASCII digits 0-9 are taken
// (any other character, other scripts' digits included, is dropped), and at
// most ten of them, filtered first and cut after, so that a pasted "+91"
// followed by ten digits keeps the first ten digits it contains.
class PhoneNumberInput {
public:
    PhoneNumberInput() = delete;

    static constexpr int kLength = 10;

    static QString sanitize(const QString &typed);
    // The message shown under the field when sending, or none when valid.
    static std::optional<QString> validate(const QString &text);
};

}  // namespace quorvel
