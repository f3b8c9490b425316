#pragma once

#include "app/utils/json.h"

#include <QColor>
#include <QString>

#include <cstdint>
#include <optional>

namespace quorvel {

// The rules of the organization settings form. Each validator takes the
// text as typed and returns its message, or nothing when it passes; an
// empty text passes every rule but the name's.
class OrganizationFormRules {
public:
    OrganizationFormRules() = delete;

    static std::optional<QString> validateName(const QString &text);
    static std::optional<QString> validatePincode(const QString &text);
    static std::optional<QString> validateMaxTraffic(const QString &text);
    static std::optional<QString> validateGst(const QString &text);
    static std::optional<QString> validatePan(const QString &text);
    // Empty, or a finite number of at least 0 (a percentage: at most 100).
    static std::optional<QString> validateCashback(const QString &text, bool percentage);
    // Empty, or six hexadecimal digits with or without "#".
    static std::optional<QString> validatePrimaryColor(const QString &text);

    // A whole number of decimal digits (trimmed); nothing otherwise.
    static std::optional<int64_t> parseMaxTraffic(const QString &text);
    // "#RRGGBB" in capitals; nothing for an empty (or invalid) text.
    static std::optional<QString> normalizePrimaryColor(const QString &text);
    // The swatch's colour: empty or unreadable text gives the standard blue;
    // "#AARRGGBB"-style text is read with the first "#" as "0xff".
    static QColor swatchColor(const QString &text);
    // The code the colour dialog writes: "#RRGGBB", opacity dropped.
    static QString colorCode(const QColor &color);
    // A cashback value: null when empty, else the number.
    static Json cashbackValue(const QString &text);
    // "true" exactly when the trimmed, lower-cased text is "true".
    static bool flagValue(const QString &text);
};

}  // namespace quorvel
