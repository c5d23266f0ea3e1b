// The schedule's one date and time parser and its stored forms.
#include <gtest/gtest.h>

#include "launcher/schedule_time.h"

namespace kz::launcher {
namespace {

// A two-digit year takes the century of the clock's year: 99 is 2099 under 2026 and 1999 under
// 1999. Four digits are taken as they are, three are refused, and the day must exist in that year.
TEST(ScheduleTime, DatesParseWithOneCenturyRule) {
    const struct {
        const char* text;
        int year;  // the clock's year
        std::optional<ScheduleDate> want;
    } cases[] = {
        {"03/14/03", 2026, ScheduleDate{2003, 3, 14}},
        {"3/4/99", 2026, ScheduleDate{2099, 3, 4}},  // two digits: the clock's century
        {"12/31/99", 1999, ScheduleDate{1999, 12, 31}},
        {" 3-4-2003 ", 2026, ScheduleDate{2003, 3, 4}},
        {"02/29/24", 2026, ScheduleDate{2024, 2, 29}},
        {"02/29/23", 2026, std::nullopt},
        {"13/01/03", 2026, std::nullopt},
        {"03/14", 2026, std::nullopt},
        {"03/14/203", 2026, std::nullopt},
        {"a/b/c", 2026, std::nullopt},
        {"", 2026, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(parseScheduleDate(c.text, c.year), c.want) << c.text;
}

// Twelve is the special hour: 12:00 am is 0 and 12:15 pm stays 12. Seconds are accepted and
// dropped, and an hour above 12 cannot carry pm.
TEST(ScheduleTime, TimesParseInBothClocks) {
    const struct {
        const char* text;
        std::optional<ScheduleTime> want;
    } cases[] = {
        {"06:30 pm", ScheduleTime{18, 30}},
        {"6:30PM", ScheduleTime{18, 30}},
        {"12:00 am", ScheduleTime{0, 0}},
        {"12:15 pm", ScheduleTime{12, 15}},
        {"18:05", ScheduleTime{18, 5}},
        {"7:05:59", ScheduleTime{7, 5}},
        {"13:00 pm", std::nullopt},
        {"24:00", std::nullopt},
        {"6:60", std::nullopt},
        {"6", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(parseScheduleTime(c.text), c.want) << c.text;
}

TEST(ScheduleTime, StoredFormsAreTwoDigitAndTwelveHour) {
    EXPECT_EQ(formatScheduleDate({2003, 3, 14}), "03/14/03");
    EXPECT_EQ(formatScheduleTime({18, 30}), "06:30 pm");
    EXPECT_EQ(formatScheduleTime({0, 5}), "12:05 am");
    // The stored year has two digits, so reading it back depends on the clock's century again.
    EXPECT_EQ(normalScheduleDate("3/4/2003", 2026), "03/04/03");
    // A text that is no time comes back trimmed, so what was typed is not lost.
    EXPECT_EQ(normalScheduleTime(" soon "), "soon");
}

}  // namespace
}  // namespace kz::launcher
