/*
 * Parses JSON after a first pass over the bytes has limited its nesting; both kinds of failure
 * reach the caller as JsonDecodeError.
 */
#include "app/utils/json_decode.h"

namespace quorvel {

Json decodeJson(const QByteArray &utf8)
{
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    for (const char c : utf8) {
        // Brackets inside strings are not nesting, and an escaped quote does not end the string.
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
            continue;
        }
        if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > kMaxJsonDepth)
                throw JsonDecodeError("JSON nested more than " + std::to_string(kMaxJsonDepth) + " levels deep");
        } else if (c == ']' || c == '}') {
            // May fall below zero on unbalanced input, which the parser then rejects.
            --depth;
        }
    }
    try {
        return Json::parse(utf8.constBegin(), utf8.constEnd());
    } catch (const Json::exception &e) {
        throw JsonDecodeError(e.what());
    }
}

}  // namespace quorvel
