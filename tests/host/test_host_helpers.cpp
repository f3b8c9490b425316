#include "host/dpi_scale.h"
#include "host/entry_arguments.h"
#include "host/utf8_from_wide.h"

#include <gtest/gtest.h>

using namespace quorvel::host;

// Checks three small conversion helpers through tables of inputs and expected results, with no
// process or window involved. Two tables cover text: input that is not well formed must give an
// empty string as a whole, never a shortened or repaired one. The third covers scaling of a
// rectangle from 96 dpi. The label or dpi streamed after each comparison tells which row failed.
TEST(Utf8FromWide, ConvertsOrGivesEmpty)
{
    struct Case {
        const char *label;
        const char16_t *input;
        std::string expected;
    };
    // Spelled out as arrays with their own terminating 0, because a u"" literal cannot name a lone
    // surrogate.
    const char16_t unpairedHigh[] = {u'a', 0xD800, u'b', 0};
    const char16_t unpairedLow[] = {0xDC00, 0};
    const char16_t highAtEnd[] = {u'x', 0xD83D, 0};
    const Case cases[] = {
        {"null", nullptr, ""},
        {"empty", u"", ""},
        {"ascii", u"two words", "two words"},
        {"devanagari", u"पनीर", "\xE0\xA4\xAA\xE0\xA4\xA8\xE0\xA5\x80\xE0\xA4\xB0"},
        {"rupee sign", u"₹5", "\xE2\x82\xB9" "5"},
        {"surrogate pair", u"😀", "\xF0\x9F\x98\x80"},
        {"unpaired high", unpairedHigh, ""},
        {"unpaired low", unpairedLow, ""},
        {"high at end", highAtEnd, ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Utf8FromWide(c.input), c.expected) << c.label;
}

TEST(EntryArguments, KeepPositionsAndDropProgramName)
{
    struct Case {
        const char *label;
        std::vector<const char *> argv;
        std::vector<std::string> expected;
    };
    // A bad argument is replaced, not removed, so later ones keep their index. In the truncated
    // case even the valid leading "a" is dropped.
    const Case cases[] = {
        {"no arguments", {"quorvel"}, {}},
        {"blank inside one argument", {"quorvel", "one", "two words"}, {"one", "two words"}},
        {"empty argument keeps its place", {"quorvel", "a", "", "b"}, {"a", "", "b"}},
        {"invalid utf-8 becomes empty", {"quorvel", "\xC3\x28", "z"}, {"", "z"}},
        {"overlong encoding is invalid", {"quorvel", "\xC0\xAF", "ok"}, {"", "ok"}},
        {"encoded surrogate is invalid", {"quorvel", "\xED\xA0\x80"}, {""}},
        {"truncated sequence is invalid", {"quorvel", "a\xE2\x82"}, {""}},
        {"valid multibyte kept", {"quorvel", "\xE2\x82\xB9"}, {"\xE2\x82\xB9"}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(GetEntryArguments(static_cast<int>(c.argv.size()), c.argv.data()), c.expected) << c.label;
    EXPECT_TRUE(GetEntryArguments(0, nullptr).empty());
}

TEST(DpiScale, TruncatesEachProduct)
{
    struct Case {
        unsigned dpi;
        ScaledRect expected;
    };
    // The factor is dpi / 96. At 120 it is 1.25, so 10 gives 12.5 and is cut to 12, while 1280
    // gives exactly 1600; at 168, 17.5 becomes 17. Rounding to nearest would give 13 and 18.
    const Case cases[] = {
        {96, {10, 10, 1280, 720}},
        {120, {12, 12, 1600, 900}},
        {144, {15, 15, 1920, 1080}},
        {168, {17, 17, 2240, 1260}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ScaleToDpi(10, 10, 1280, 720, c.dpi), c.expected) << c.dpi;
}
