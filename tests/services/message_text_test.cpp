#include <gtest/gtest.h>

#include "app/services/message_sink.h"
#include "app/services/message_text.h"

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
    kz::setMessageHandler(old);
}
