#pragma once

#include <string>

namespace quorvel::host {

// UTF-8 form of a null-terminated UTF-16 text. Empty when the text is null,
// empty, or not valid UTF-16 (an unpaired surrogate).
std::string Utf8FromWide(const char16_t *utf16);

// True when the bytes are well-formed UTF-8 (no overlongs, no surrogates).
bool IsValidUtf8(const std::string &bytes);

}  // namespace quorvel::host
