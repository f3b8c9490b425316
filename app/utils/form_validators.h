#pragma once

#include <QString>
#include <optional>

namespace quorvel {

// Validators of the staff and profile forms. Each trims the entered text and
// returns an error text, or nothing when the text is acceptable.
class FormValidators {
public:
    FormValidators() = delete;

    static std::optional<QString> validateName(const std::optional<QString> &value, const QString &fieldName);
    static std::optional<QString> validateOptionalName(const std::optional<QString> &value);
    static std::optional<QString> validatePhoneNumber(const std::optional<QString> &value);
};

}  // namespace quorvel
