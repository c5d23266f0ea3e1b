/*
 * Checks single-byte text in which the byte 0xB7, the space dot, counts as a blank: it is trimmed
 * at the end, skipped at the start and replaced by a real space. Measuring leaves the text alone,
 * while trimming and replacing change it in place.
 */
#include "services/space_dot.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace kz::spacedot {
namespace {

TEST(SpaceDot, TrimsBlanksAndSpaceDots) {
    EXPECT_EQ(trimmedLength("AB \xB7\t"), 2u);
    EXPECT_EQ(trimmedLength(""), 0u);
    EXPECT_EQ(trimmedLength(" \xB7 "), 0u);
    // The literal is split because B is a hex digit and would otherwise be read as part of the
    // escape.
    EXPECT_EQ(trimmedLength("A\xB7"
                            "B"),
              3u);  // inside the text it stays
    EXPECT_EQ(trimmedLength("AB**", '*'), 2u);
    // Passing another dot character replaces the default, so 0xB7 is now ordinary text and stays.
    EXPECT_EQ(trimmedLength("AB\xB7", '*'), 3u);
    // 0xA0 (no-break space) is not white space under the C rules.
    EXPECT_EQ(trimmedLength("AB\xA0"), 3u);

    char text[] = "AB \xB7 ";
    EXPECT_EQ(trimRight(text), 2u);
    EXPECT_STREQ(text, "AB");
    std::string s = "x\xB7\xB7";
    EXPECT_EQ(trimRight(s), 1u);
    EXPECT_EQ(s, "x");
}

TEST(SpaceDot, SkipsAndReplaces) {
    const char* empty = "";
    EXPECT_EQ(skipBlanks(empty), empty);
    const char* t = " \xB7\tX Y";
    EXPECT_EQ(skipBlanks(t), t + 3);
    const char* all = " \xB7 ";
    EXPECT_EQ(*skipBlanks(all), '\0');

    char text[] =
        "A\xB7"
        "B\xB7";
    EXPECT_STREQ(replaceSpaceDots(text), "A B ");
    std::string s =
        "A\xB7"
        "B";
    EXPECT_EQ(replaceSpaceDots(s, '*'),
              "A\xB7"
              "B");
    EXPECT_EQ(replaceSpaceDots(s), "A B");
}

}  // namespace
}  // namespace kz::spacedot
