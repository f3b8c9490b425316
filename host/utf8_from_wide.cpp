/*
 * Converts zero-terminated UTF-16 to UTF-8 and checks byte strings for well-formed UTF-8. Both
 * directions refuse lone surrogates, and a single fault rejects the whole text instead of being
 * replaced.
 */
#include "host/utf8_from_wide.h"

namespace quorvel::host {

namespace {
// The lead byte shows the length and each following byte carries six bits: 0xE9 becomes C3 A9,
// 0x20AC becomes E2 82 AC.
void appendCodePoint(std::string &out, char32_t cp)
{
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}
}  // namespace

// Null, an empty text and malformed input all give an empty string, so the caller cannot tell them
// apart by the result.
std::string Utf8FromWide(const char16_t *utf16)
{
    if (!utf16)
        return {};
    std::string out;
    for (const char16_t *p = utf16; *p; ++p) {
        const char16_t u = *p;
        if (u >= 0xD800 && u <= 0xDBFF) {
            // At worst this reads the closing zero, which fails the range check.
            const char16_t next = p[1];
            if (next < 0xDC00 || next > 0xDFFF)
                return {};  // high surrogate without its partner
            // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
            appendCodePoint(out, 0x10000 + ((char32_t(u) - 0xD800) << 10) + (char32_t(next) - 0xDC00));
            ++p;
        } else if (u >= 0xDC00 && u <= 0xDFFF) {
            return {};  // low surrogate on its own
        } else {
            appendCodePoint(out, u);
        }
    }
    return out;
}

// Empty input is valid, and zero bytes inside the text are accepted.
bool IsValidUtf8(const std::string &bytes)
{
    const auto *s = reinterpret_cast<const unsigned char *>(bytes.data());
    const size_t n = bytes.size();
    size_t i = 0;
    while (i < n) {
        const unsigned char c = s[i];
        size_t len;
        char32_t cp;
        if (c < 0x80) { ++i; continue; }
        // C0 and C1 could only start overlong forms, and F5 upwards lies beyond Unicode.
        if (c >= 0xC2 && c <= 0xDF) { len = 2; cp = c & 0x1F; }
        else if (c >= 0xE0 && c <= 0xEF) { len = 3; cp = c & 0x0F; }
        else if (c >= 0xF0 && c <= 0xF4) { len = 4; cp = c & 0x07; }
        else return false;
        // The sequence is cut off by the end; checking first keeps the loop below inside the data.
        if (i + len > n)
            return false;
        for (size_t k = 1; k < len; ++k) {
            if ((s[i + k] & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (s[i + k] & 0x3F);
        }
        // E0 80 80 decodes to 0 and F4 90 80 80 to 0x110000; both fail here.
        if ((len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)))
            return false;  // overlong or beyond Unicode
        if (cp >= 0xD800 && cp <= 0xDFFF)
            return false;  // encoded surrogate
        i += len;
    }
    return true;
}

}  // namespace quorvel::host
