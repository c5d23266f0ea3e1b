/*
 * Looks up a known id for its exact text and an unknown one for no value.
 */
#include <gtest/gtest.h>

#include "platform/strings/string_table.h"

TEST(StringTable, FindsTextsByIdAndNothingForUnknownIds) {
    auto text = kz::stringTableText(1001);
    ASSERT_TRUE(text.has_value());
    EXPECT_EQ(*text, "Invalid or duplicate command line argument");
    EXPECT_FALSE(kz::stringTableText(999999).has_value());
}
