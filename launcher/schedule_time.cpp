/*
 * Turns typed date and time texts into checked numbers and back into one fixed text form. Both
 * parsers trim the text, cut it into digit groups with the same splitter and then check the
 * ranges; a failure at any step gives nullopt. The two normal functions chain parser and formatter
 * and fall back to the trimmed text, so unreadable input is kept and not lost.
 */
#include "launcher/schedule_time.h"

#include <cctype>
#include <cstdio>
#include <vector>

#include "services/calendar.h"

namespace kz::launcher {

namespace {

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// Splits at any of the separators; each part must be 1..4 digits.
std::optional<std::vector<int>> numberParts(std::string_view text, std::string_view separators,
                                            std::vector<std::size_t>* lengths) {
    std::vector<int> parts;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = text.find_first_of(separators, start);
        const std::string_view part = text.substr(start, end == std::string_view::npos ? text.npos : end - start);
        // An empty part covers empty text, doubled separators and a trailing one: "7/4/" has a
        // third part of no characters. Four digits at most keep value at 9999 or below, so the sum
        // cannot overflow.
        if (part.empty() || part.size() > 4) return std::nullopt;
        int value = 0;
        for (const char c : part) {
            if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
            value = value * 10 + (c - '0');
        }
        parts.push_back(value);
        if (lengths) lengths->push_back(part.size());
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    return parts;
}

}  // namespace

std::optional<ScheduleDate> parseScheduleDate(std::string_view text, int currentYear) {
    std::vector<std::size_t> lengths;
    const auto parts = numberParts(trimmed(text), "/-.", &lengths);
    if (!parts || parts->size() != 3) return std::nullopt;
    ScheduleDate date{(*parts)[2], (*parts)[0], (*parts)[1]};
    // The number of digits decides, not the value: "0003" stays year 3, while "3" read with
    // currentYear 2026 becomes 2000 + 3. Three digits are refused.
    if (lengths[2] <= 2)
        date.year += currentYear / 100 * 100;
    else if (lengths[2] != 4)
        return std::nullopt;
    // The month is checked before daysInMonth sees it, and the century is already added, since
    // February's length depends on the full year.
    if (date.month < 1 || date.month > 12 || date.day < 1) return std::nullopt;
    if (date.day > daysInMonth(date.month, date.year)) return std::nullopt;
    return date;
}

std::optional<ScheduleTime> parseScheduleTime(std::string_view text) {
    std::string_view t = trimmed(text);
    int marker = 0;  // 1 am, 2 pm
    if (t.size() >= 2) {
        const std::string_view tail = t.substr(t.size() - 2);
        const char a = static_cast<char>(std::tolower(static_cast<unsigned char>(tail[0])));
        const char m = static_cast<char>(std::tolower(static_cast<unsigned char>(tail[1])));
        // "7:05PM" leaves "7:05" with marker 2. The marker has to go before the split, where a
        // letter or an inner blank would fail the digit test.
        if (m == 'm' && (a == 'a' || a == 'p')) {
            marker = a == 'a' ? 1 : 2;
            t = trimmed(t.substr(0, t.size() - 2));
        }
    }
    const auto parts = numberParts(t, ":", nullptr);
    if (!parts || parts->size() < 2 || parts->size() > 3) return std::nullopt;
    ScheduleTime time{(*parts)[0], (*parts)[1]};
    if (time.minute > 59 || (parts->size() == 3 && (*parts)[2] > 59)) return std::nullopt;
    if (marker != 0) {
        if (time.hour < 1 || time.hour > 12) return std::nullopt;
        // Hour 12 is the odd one: 12 am gives 12 % 12 = 0, 12 pm gives 0 + 12 = 12, and 7 pm gives
        // 19.
        time.hour = time.hour % 12 + (marker == 2 ? 12 : 0);
    } else if (time.hour > 23) {
        return std::nullopt;
    }
    return time;
}

std::string formatScheduleDate(const ScheduleDate& date) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%02d/%02d/%02d", date.month % 100, date.day % 100, date.year % 100);
    return buffer;
}

std::string formatScheduleTime(const ScheduleTime& time) {
    const int hour12 = time.hour % 12 == 0 ? 12 : time.hour % 12;
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%02d:%02d %s", hour12, time.minute % 100, time.hour < 12 ? "am" : "pm");
    return buffer;
}

std::string normalScheduleDate(std::string_view text, int currentYear) {
    if (const auto d = parseScheduleDate(text, currentYear)) return formatScheduleDate(*d);
    return std::string(trimmed(text));
}

std::string normalScheduleTime(std::string_view text) {
    if (const auto t = parseScheduleTime(text)) return formatScheduleTime(*t);
    return std::string(trimmed(text));
}

}  // namespace kz::launcher
