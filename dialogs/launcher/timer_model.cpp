// The Timer Settings dialog's dates, times and checks.
#include "dialogs/launcher/timer_model.h"

#include <cstdio>
#include <ctime>

#include "services/calendar.h"

namespace kz::launcher {
namespace {

// Dates become day numbers here, so that comparing and stepping them is plain integer work.
DayNumber dayOf(const ScheduleDate& d) { return dayFromYmd(d.year, d.month, d.day); }

ScheduleDate dateOf(DayNumber day) {
    const DateRecord r = dateOfDay(day);
    return {r.year, r.month, r.day};
}

// True for the empty string too, since the search then finds nothing.
bool blank(const std::string& text) { return text.find_first_not_of(' ') == std::string::npos; }

}  // namespace

LocalDateTime LocalClock::now() const {
    const std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    // std::tm counts years from 1900 and months from 0. A leap second, 60, is held at 59.
    return {{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday}, tm.tm_hour, tm.tm_min, tm.tm_sec > 59 ? 59 : tm.tm_sec};
}

const LocalClock& systemLocalClock() {
    // Built on first use and kept until the program ends, so the reference stays valid.
    static const LocalClock clock;
    return clock;
}

std::string dialogDateText(const ScheduleDate& date) {
    char buf[24];
    // The remainders bound the width of each number, so the text fits the buffer; March 7, 2025
    // gives "03/07/2025".
    std::snprintf(buf, sizeof buf, "%02d/%02d/%04d", date.month % 100, date.day % 100, date.year % 10000);
    return buf;
}

std::string clockText(const LocalDateTime& moment) {
    return dialogDateText(moment.date) + " " + formatScheduleTime({moment.hour, moment.minute});
}

std::optional<std::string> dialogDateOf(const std::string& text, int presentYear) {
    const auto date = parseScheduleDate(text, presentYear);
    if (!date) return std::nullopt;
    return dialogDateText(*date);
}

std::optional<std::string> dialogTimeOf(const std::string& text) {
    const auto time = parseScheduleTime(text);
    if (!time) return std::nullopt;
    return formatScheduleTime(*time);
}

// Stepping by day number carries over month and year ends: "12/31/2024" and 1 day give
// "01/01/2025". A day outside the calendar's range is refused like an unreadable date.
std::optional<std::string> adjustDate(const std::string& text, int days, int presentYear) {
    if (text.empty()) return text;
    const auto date = parseScheduleDate(text, presentYear);
    if (!date) return std::nullopt;
    const DayNumber day = dayOf(*date) + days;
    if (!isValidDay(day)) return std::nullopt;
    return dialogDateText(dateOf(day));
}

// The hour wraps both ways: 23 and 1 give 0, while 0 and -1 give -1, then 23 once 24 is added.
std::optional<std::string> adjustTime(const std::string& text, int hours) {
    if (text.empty()) return text;
    const auto time = parseScheduleTime(text);
    if (!time) return std::nullopt;
    // The date box is not touched when the hour passes midnight.
    const int hour = ((time->hour + hours) % 24 + 24) % 24;
    return formatScheduleTime({hour, time->minute});
}

TimerCheck checkTimer(const std::string& dateText, const std::string& timeText, const LocalDateTime& now) {
    // A blank box is refused here without asking the parser.
    const auto date = blank(dateText) ? std::nullopt : parseScheduleDate(dateText, now.date.year);
    if (!date) return TimerCheck::InvalidDate;
    const auto time = blank(timeText) ? std::nullopt : parseScheduleTime(timeText);
    if (!time) return TimerCheck::InvalidTime;
    const DayNumber day = dayOf(*date);
    const DayNumber today = dayOf(now.date);
    if (day < today) return TimerCheck::DatePassed;
    // Both moments are counted in seconds, in long long because a day number above 24855 times
    // 86400 overflows 32 bits. The entered time has no seconds: at 14:30:20 an entry of 14:30
    // gives 52200 against 52220 and has passed, while at 14:30:00 it is still accepted. Earlier
    // days have already returned, so TimePassed means today.
    const long long at = static_cast<long long>(day) * 86400 + (time->hour * 60 + time->minute) * 60;
    const long long present = static_cast<long long>(today) * 86400 + (now.hour * 60 + now.minute) * 60 + now.second;
    if (at < present) return TimerCheck::TimePassed;
    return TimerCheck::Set;
}

const char* timerCheckMessage(TimerCheck check) {
    switch (check) {
    case TimerCheck::InvalidDate: return "Invalid date.";
    case TimerCheck::InvalidTime: return "Invalid time.";
    case TimerCheck::DatePassed: return "The selected date has already passed.";
    case TimerCheck::TimePassed: return "The selected time has already passed.";
    case TimerCheck::Set: break;
    }
    return "";
}

}  // namespace kz::launcher
