// The line writer: lines cut at 128 characters, texts broken for a line's
// room, numbers with implied decimals and dates in the report's order.
#include <gtest/gtest.h>

#include "listing/spec_writer.h"

namespace kz::listing {
namespace {

// The 130 characters and the text after them overrun one line: two x's and all of "more" are
// dropped, and none of it spills into the next line. The third newLine has nothing before it and
// still adds an empty line.
TEST(SpecWriter, ALineKeepsItsFirst128CharactersAndNothingElseChanges) {
    SpecWriter w;
    w.putChars('x', 130);
    w.putString("more");
    w.newLine();
    w.putString("next");
    w.newLine();
    w.newLine();
    ASSERT_EQ(w.lines().size(), 3u);
    EXPECT_EQ(w.lines()[0], std::string(128, 'x'));
    EXPECT_EQ(w.lines()[1], "next");
    EXPECT_EQ(w.lines()[2], "");
}

TEST(SpecWriter, TextsBreakAtLineBreaksBlanksCommasOrTheWidth) {
    // The caller names one character that breaks a text as a blank does: with 183 between "alpha"
    // and "beta" and room for 8, the piece ends at offset 5 and the rest starts at 6.
    const char dot = static_cast<char>(183);
    struct Case {
        std::string text;
        std::size_t width;
        std::string piece;
        std::size_t rest;
    } cases[] = {
        {"short", 10, "short", std::string_view::npos},
        {"one\r\ntwo", 10, "one", 5},
        {"alpha beta gamma", 12, "alpha beta", 11},
        {std::string("alpha") + dot + "beta", 8, "alpha", 6},
        {"a,b,cdefghijk", 8, "a,b,", 4},
        {std::string(63, 'q') + "rest", 63, std::string(63, 'q'), 63},
        {std::string(63, 'q'), 63, std::string(63, 'q'), std::string_view::npos},
        {"tab\there", 20, "tab here", std::string_view::npos},
    };
    for (const Case& c : cases) {
        // The rest is where the next piece starts, npos once the text is used up. A line end or
        // blank at the break is skipped ("one\r\ntwo" goes on at 5), while a comma stays in the
        // piece ("a,b," goes on at 4).
        const TextPiece p = breakText(c.text, c.width, dot);
        EXPECT_EQ(p.piece, c.piece) << c.text;
        EXPECT_EQ(p.rest, c.rest) << c.text;
    }
}

TEST(SpecWriter, ALabelledCommentContinuesOnNewLinesAtItsIndent) {
    SpecWriter w;
    w.labelledText(std::string_view("Comment:"), std::string_view("first line\r\nsecond line"), 0, true, 8, true);
    w.newLine();
    const std::vector<std::string> want = {"", "Comment: ", "        first line", "        second line"};
    EXPECT_EQ(w.lines(), want);
}

// With an indent of 8, 67 characters reach column 75 and the other 13 of the 80 go on the next
// line at the same indent.
TEST(SpecWriter, AnUnwrappedTextContinuesAtColumn75) {
    SpecWriter w;
    w.labelledText(std::string_view("Formula:"), std::string(80, 'f'), 8, true, 8, false);
    w.newLine();
    ASSERT_EQ(w.lines().size(), 4u);
    EXPECT_EQ(w.lines()[2], std::string(8, ' ') + std::string(67, 'f'));
    EXPECT_EQ(w.lines()[3], std::string(8, ' ') + std::string(13, 'f'));
}

TEST(SpecWriter, NumbersWithImpliedDecimalsAndDatesInTheReportsOrder) {
    // The second argument is the room for the whole part, padded with blanks (120 becomes "
    // 12.0"), the third the implied decimals. Without decimals no point is written.
    EXPECT_EQ(formatImplied(1234, 2, 2), "12.34");
    EXPECT_EQ(formatImplied(120, 3, 1), " 12.0");
    EXPECT_EQ(formatImplied(25, 1, 2), "0.25");
    EXPECT_EQ(formatImplied(42, 2, 0), "42");
    EXPECT_EQ(formatDate(10, 1, 2003, 0), "10/01/2003");
    EXPECT_EQ(formatDate(6, 30, 1999, 0), "06/30/99");
    EXPECT_EQ(formatDate(6, 30, 1999, 1), "30/06/99");
    EXPECT_EQ(formatDate(6, 30, 2000, 3), "2000-06-30");
}

}  // namespace
}  // namespace kz::listing
