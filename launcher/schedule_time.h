#pragma once
// The schedule's date and time texts: the one parser of the dates and
// times a user types for a scheduled run and that set files hold, and their
// stored forms "mm/dd/yy" and "hh:nn am".
//
// Century rule: a two-digit year is taken in the century of the current
// year (the clock's year passed in): "03" read in 2026 is 2003, "99" is
// 2099. Four-digit years stand as they are.
#include <optional>
#include <string>
#include <string_view>

namespace kz::launcher {

struct ScheduleDate {
    int year = 0;
    int month = 0;
    int day = 0;
    auto operator<=>(const ScheduleDate&) const = default;
};

struct ScheduleTime {
    int hour = 0;  // 0..23
    int minute = 0;
    auto operator<=>(const ScheduleTime&) const = default;
};

// "m/d/yy" or "m/d/yyyy" ('/', '-' or '.' between the parts, blanks around
// the text ignored); nothing for another text or a day that does not exist.
std::optional<ScheduleDate> parseScheduleDate(std::string_view text, int currentYear);
// "h:nn" (24-hour) or "h:nn am" / "h:nn pm" (12-hour, the blank before the
// marker optional, any case); seconds ":ss" are accepted and dropped.
std::optional<ScheduleTime> parseScheduleTime(std::string_view text);

// "mm/dd/yy".
std::string formatScheduleDate(const ScheduleDate& date);
// "hh:nn am" or "hh:nn pm", 12-hour.
std::string formatScheduleTime(const ScheduleTime& time);

// The stored form of a typed date or time; the text itself (trimmed) when
// it does not parse.
std::string normalScheduleDate(std::string_view text, int currentYear);
std::string normalScheduleTime(std::string_view text);

}  // namespace kz::launcher
