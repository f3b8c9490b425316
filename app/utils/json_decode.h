#pragma once

#include "app/utils/json.h"

#include <QByteArray>
#include <QString>

#include <stdexcept>

namespace quorvel {

// A text that is not acceptable JSON; what() is the decoder's error text.
class JsonDecodeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Decodes UTF-8 JSON from outside (the back end, files). Rejects nesting
// deeper than kMaxJsonDepth, so later recursive walks of the value stay safe.
// Throws JsonDecodeError.
inline constexpr int kMaxJsonDepth = 200;
Json decodeJson(const QByteArray &utf8);

}  // namespace quorvel
