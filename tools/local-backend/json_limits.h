#pragma once

#include "backend_json.h"

#include "app/models/request_limits.h"

#include <QByteArray>
#include <optional>
#include <utility>

namespace quorvel::backend {

// What the API accepts in a request; every value is a command-line setting
// (see main.cpp and the README).
struct ApiLimits
{
    int maxJsonDepth = 32;            // nesting of arrays and objects in a body
    int maxTextLength = 2000;         // any text a body carries, unless listed below
    int maxNameLength = 150;          // names, labels, device fields
    int maxNotesLength = 500;         // an order line's kitchen notes
    int maxUrlLength = 2048;          // image and logo addresses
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
// and the 400 message for it.
std::optional<std::pair<std::string, QString>> jsonLimitViolation(const Json &body, const ApiLimits &limits);

}  // namespace quorvel::backend
