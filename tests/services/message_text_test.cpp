#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

#include "platform/dialogs/message_sink.h"
#include "platform/strings/message_text.h"

using kz::formatMessage;

TEST(MessageText, FillsConversionsFromTypedArguments) {
    struct Case {
        const char* pattern;
        std::initializer_list<kz::MessageArg> args;
        const char* expected;
    };
    const Case cases[] = {
        {"Error reading file %s", {std::string_view("A.DBF")}, "Error reading file A.DBF"},
        {"%d of %i", {std::int64_t{3}, std::int64_t{-4}}, "3 of -4"},
        {"[%5d|%-5d|%05d]", {std::int64_t{42}, std::int64_t{42}, std::int64_t{-42}}, "[   42|42   |-0042]"},
        {"%x %X %lu", {std::int64_t{255}, std::int64_t{255}, std::int64_t{7}}, "ff FF 7"},
        {"%.2f %g", {1.005, 0.5}, "1.00 0.5"},
        {"100%% %.3s", {std::string_view("abcdef")}, "100% abc"},
        // Data that looks like a format stays data; missing arguments read nothing.
        {"%s", {std::string_view("%s%n%d")}, "%s%n%d"},
        {"%s and %d", {}, " and 0"},
        {"tail %", {}, "tail %"},
    };
    for (const auto& c : cases) EXPECT_EQ(formatMessage(c.pattern, c.args), c.expected) << c.pattern;
}

TEST(MessageText, ArgumentsCannotBlowUpTheText) {
    // A width taken from the data is held to a sane size; a negative one
    // left-justifies as in printf.
    EXPECT_EQ(formatMessage("%*d", {std::int64_t{4000000000}, std::int64_t{7}}).size(), 4096u);
    EXPECT_EQ(formatMessage("[%*d]", {std::int64_t{-3}, std::int64_t{7}}), "[7  ]");
    EXPECT_EQ(formatMessage("%.*s", {std::int64_t{-1}, std::string_view("abc")}), "abc");
    EXPECT_EQ(formatMessage("%99999999d", {std::int64_t{1}}).size(), 4096u);
    // Doubles that no integer holds still give a number for %d.
    EXPECT_EQ(formatMessage("%d %d %d", {std::nan(""), 1e300, -1e300}), "0 9223372036854775807 -9223372036854775808");
}

TEST(MessageText, UnknownIdIsVisible) {
    EXPECT_EQ(kz::messageText(1001), "Invalid or duplicate command line argument");
    EXPECT_EQ(kz::messageText(4000000), "Message 4000000");
}

TEST(MessageSink, HandlerAnswersAndIsReplaceable) {
    std::string seen;
    auto old = kz::setMessageHandler([&](int type, std::string_view text) {
        seen = std::to_string(type) + ":" + std::string(text);
        return kz::kIdYes;
    });
    EXPECT_EQ(kz::showMessage(kz::kMsgQuestionYes, "Save?"), kz::kIdYes);
    EXPECT_EQ(seen, "1:Save?");

    // A caption lasts for its one box, also when the handler throws.
    kz::setMessageHandler([&](int, std::string_view text) -> int {
        seen = std::string(kz::messageCaption());
        if (text == "throw") throw std::runtime_error("handler");
        return kz::kIdOk;
    });
    EXPECT_EQ(kz::showMessageCaptioned(0, "x", "Title"), kz::kIdOk);
    EXPECT_EQ(seen, "Title");
    EXPECT_THROW(kz::showMessageCaptioned(0, "throw", "Other"), std::runtime_error);
    EXPECT_EQ(seen, "Other");
    EXPECT_EQ(kz::messageCaption(), "");
    kz::setMessageHandler(old);
}
