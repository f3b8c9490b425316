#pragma once

#include "backend_json.h"

#include "app/models/request_limits.h"
#include "app/utils/field_limits.h"

#include <QByteArray>
#include <optional>
#include <utility>

namespace quorvel::backend {

// What the API accepts in a request; every value is a command-line setting
// (see main.cpp and the README).
struct ApiLimits
{
    int maxJsonDepth = 32;            // nesting of arrays and objects in a body
    // The text limits default to the application's own (FieldLimits), so that
    // every length a form lets through is accepted.
    int maxTextLength = FieldLimits::kText;    // any text a body carries, unless listed below
    int maxNameLength = FieldLimits::kName;    // names, labels, device fields
    int maxNotesLength = FieldLimits::kNotes;  // an order line's kitchen notes
    int maxUrlLength = FieldLimits::kUrl;      // image and logo addresses
    int maxVendorLength = FieldLimits::kVendor;                      // an expense's vendor
    int maxOrganizationNameLength = FieldLimits::kOrganizationName;  // the restaurant's name
    double maxAmount = 10'000'000;    // any money amount (rupees), and an order's total
    int maxOrderLines = kMaxOrderLines;  // lines of one order, the continued order's included
    int otpSendLimit = 10;            // code requests per phone in one window
    int otpSendTotal = 1000;          // code requests for all phones together in one window
    int otpFailLimit = 10;            // wrong codes per phone in one window, then a lock-out
    int otpWindowSeconds = 600;
    int otpLockoutSeconds = 900;
};

// Deepest nesting of arrays and objects in a JSON text, read without parsing
// (and without recursion), so that a hostile body is refused before any code
// walks it. Brackets inside strings do not count.
int jsonDepth(const QByteArray &text);

// The first value of a parsed body that breaks the limits: a text longer than
// its key allows, or a number that is not finite. Gives the key it sits under
// and the 400 message for it, which names the field ("Vendor: Ensure this
// field has no more than 200 characters."), since a client shows the message
// alone.
std::optional<std::pair<std::string, QString>> jsonLimitViolation(const Json &body, const ApiLimits &limits);

// A whole number of a body as it was sent: an integer that fits in 64 signed
// bits. nlohmann keeps a number above 2^63 - 1 as unsigned, and reading that
// as signed would turn 2^64 - 1 into -1; such a number, like a float or any
// other type, gives none.
std::optional<qint64> wholeNumber(const Json &v);
// The same, only when it lies from lo to hi.
std::optional<qint64> wholeNumberIn(const Json &v, qint64 lo, qint64 hi);

}  // namespace quorvel::backend
