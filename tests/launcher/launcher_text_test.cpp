// The launcher's fixed buffers: texts into them and back out.
#include <gtest/gtest.h>

#include "launcher/launcher_text.h"

namespace kz::launcher {
namespace {

using std::string_literals::operator""s;

// n counts the closing NUL, so "abcd" with 4 keeps three letters. Blanks go before the cut, and n
// of 0 gives an empty text.
TEST(LauncherText, PadToBufferTrimsThenCutsAndAlwaysEndsInANul) {
    const struct {
        std::string text;
        std::size_t n;
        std::string buffer;
    } cases[] = {
        {" abc ", 4, "abc\0"s},
        {"abc", 4, "abc\0"s},
        {"abcd", 4, "abc\0"s},
        {"  ab", 6, "ab\0\0\0\0"s},
        {std::string(300, 'x'), 255, std::string(254, 'x') + '\0'},
        {"   ", 3, "\0\0\0"s},
        {"abc", 0, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(PadToBuffer(c.text, c.n), c.buffer) << '"' << c.text << "\" " << c.n;
}

TEST(LauncherText, TrimAtNullAndOneLine) {
    EXPECT_EQ(TrimAtNull("\0abc"s), "");
    // Blanks before a NUL are kept; a text without one is trimmed.
    EXPECT_EQ(TrimAtNull(" ab \0cd"s), " ab ");
    EXPECT_EQ(TrimAtNull(" ab "), "ab");
    // Each control character becomes one blank, so \r\n leaves two.
    EXPECT_EQ(oneLine("Daily\r\nsales\tby\x01"
                      "city"),
              "Daily  sales by city");
}

}  // namespace
}  // namespace kz::launcher
