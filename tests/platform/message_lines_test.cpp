// A message's line breaks as a label or a terminal shows them.
#include <gtest/gtest.h>

#include "platform/dialogs/message_sink.h"

TEST(MessageLines, EveryBreakTheMessagesWriteBecomesOneLineFeed) {
    // A carriage return, a line feed and the pair of both count as one break each. So "\r\n\r\n"
    // gives two line feeds, not four, and "\r\r" also gives two, which keeps the blank line. A
    // closing break stays.
    const struct {
        const char* text;
        const char* lines;
    } cases[] = {
        {"This file is locked or currently open by another user.\rOpening read-only.",
         "This file is locked or currently open by another user.\nOpening read-only."},
        {"Errors occurred.\r\n\r\nView log file?", "Errors occurred.\n\nView log file?"},
        {"Error in Purge Text File.\r\rNo space", "Error in Purge Text File.\n\nNo space"},
        {"one\ntwo\r", "one\ntwo\n"},
        {"no break", "no break"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(kz::messageLines(c.text), c.lines) << c.text;
}
