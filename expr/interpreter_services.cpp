/*
 * Supplies the evaluator with facts about table records, text forms of dates and times, and the
 * current date and time. Dates travel as day numbers and times of day as microseconds since
 * midnight, with the calendar service converting to and from calendar parts. The parsers share
 * readNumber, which moves a position through the text, and they report failure by returning false.
 */
#include "expr/interpreter_services.h"

#include <charconv>
#include <cstdio>
#include <ctime>

#include "app/services/calendar.h"
#include "xbase/table_slot.h"

namespace kz::expr {

namespace {

// Reads an unsigned decimal number; advances pos. -1 when there is none.
long readNumber(std::string_view s, std::size_t& pos) {
    while (pos < s.size() && s[pos] == ' ') ++pos;
    long v = 0;
    // from_chars stops at the first character that is not a digit, which leaves pos on the
    // separator. Overflow gives -1 as well, and a number with a minus sign comes back negative, so
    // callers treat a result below 0 as failure.
    auto r = std::from_chars(s.data() + pos, s.data() + s.size(), v);
    if (r.ec != std::errc()) return -1;
    pos = std::size_t(r.ptr - s.data());
    return v;
}

}  // namespace

std::int32_t EvalServices::recordNumber(const TableSlot& slot) {
    return std::int32_t(slot.recordNumber);
}
std::int32_t EvalServices::recordCount(const TableSlot& slot) {
    return std::int32_t(slot.recordCount);
}
bool EvalServices::isDeleted(const TableSlot& slot) { return (slot.state & 0x8) != 0; }
bool EvalServices::isScanning(const TableSlot& slot) { return (slot.state & 0x400) != 0; }

bool EvalServices::lastUpdate(const TableSlot* /*slot*/, std::int32_t& day) {
    day = kz::kBlankDate;
    return true;
}

std::size_t EvalServices::formatDate(std::int32_t day, char* buf, std::size_t cap) {
    DateRecord d = dateOfDay(day);
    int n = std::snprintf(buf, cap, "%02d/%02d/%02d", int(d.month), int(d.day), int(d.year % 100));
    // snprintf returns the full length even when it cut the text, so the result is limited to what
    // fits: 8 characters in a buffer of 6 give 5. cap must be at least 1.
    return n < 0 ? 0 : std::size_t(n) < cap ? std::size_t(n) : cap - 1;
}

std::size_t EvalServices::formatTime(bool blank, double time, char* buf, std::size_t cap) {
    int n;
    if (blank) {
        n = std::snprintf(buf, cap, "**:**:**");
    } else {
        TimeRecord t;
        splitTimeValue(time, t);
        n = std::snprintf(buf, cap, "%02d:%02d:%02d", int(t.hour), int(t.minute), int(t.second));
    }
    return n < 0 ? 0 : std::size_t(n) < cap ? std::size_t(n) : cap - 1;
}

bool EvalServices::parseDate(std::string_view text, std::int32_t& day) {
    // Month, day and year separated by any non-digit.
    std::size_t pos = 0;
    long m = readNumber(text, pos);
    if (m < 0 || pos >= text.size()) return false;
    ++pos;
    long d = readNumber(text, pos);
    if (d < 0 || pos >= text.size()) return false;
    ++pos;
    long y = readNumber(text, pos);
    if (y < 0) return false;
    DateRecord r;
    r.year = std::int32_t(y);
    // Values over 255 become 0 before narrowing, since 257 would otherwise turn into month 1.
    r.month = std::uint8_t(m > 255 ? 0 : m);
    r.day = std::uint8_t(d > 255 ? 0 : d);
    return dateToDayNumber(r, day) == 0;
}

bool EvalServices::parseDateTime(std::string_view text, std::int32_t& day, double& time,
                                 bool& hasDate, bool& hasTime) {
    hasDate = hasTime = false;
    day = 0;
    time = 0;
    std::size_t space = text.find(' ');
    std::string_view datePart = text, timePart;
    // Without a slash the whole text is a time; with one, the first space parts date from time.
    if (text.find('/') == std::string_view::npos) {
        datePart = {};
        timePart = text;
    } else if (space != std::string_view::npos) {
        datePart = text.substr(0, space);
        timePart = text.substr(space + 1);
    }
    if (!datePart.empty()) {
        if (!parseDate(datePart, day)) return false;
        hasDate = true;
    }
    while (!timePart.empty() && timePart.front() == ' ') timePart.remove_prefix(1);
    if (!timePart.empty()) {
        std::size_t pos = 0;
        long h = readNumber(timePart, pos), mi = 0, s = 0;
        if (h < 0 || h > 23) return false;
        if (pos < timePart.size() && timePart[pos] == ':') {
            ++pos;
            mi = readNumber(timePart, pos);
            if (mi < 0 || mi > 59) return false;
            if (pos < timePart.size() && timePart[pos] == ':') {
                ++pos;
                s = readNumber(timePart, pos);
                if (s < 0 || s > 59) return false;
            }
        }
        // Missing minutes and seconds stay 0, so 7 means 07:00:00 and 10:30 means 37800 seconds
        // times kMicrosPerSecond.
        time = ((h * 60.0 + mi) * 60.0 + s) * kMicrosPerSecond;
        hasTime = true;
    }
    return hasDate || hasTime;
}

bool EvalServices::parseElapsed(std::string_view text, double& seconds) {
    std::size_t pos = 0;
    long parts[3] = {0, 0, 0};
    int count = 0;
    while (count < 3) {
        long v = readNumber(text, pos);
        if (v < 0) return false;
        parts[count++] = v;
        if (pos < text.size() && text[pos] == ':') {
            ++pos;
            continue;
        }
        break;
    }
    while (pos < text.size() && text[pos] == ' ') ++pos;
    // Text left after the last part, such as a fourth part, makes the whole value fail.
    if (pos != text.size()) return false;
    // The first part is hours and has no upper limit: 90 gives 324000 seconds and 1:30 gives 5400.
    double h = parts[0], m = count > 1 ? parts[1] : 0, s = count > 2 ? parts[2] : 0;
    if (count > 1 && m > 59) return false;
    if (count > 2 && s > 59) return false;
    seconds = (h * 60 + m) * 60 + s;
    return true;
}

void EvalServices::now(std::int32_t& day, double& time) {
    DateRecord d;
    todayDate(d);
    if (dateToDayNumber(d, day) != 0) day = kz::kInvalidDate;
    std::uint8_t h, m, s;
    nowTime(h, m, s);
    time = ((h * 60.0 + m) * 60.0 + s) * kMicrosPerSecond;
}

}  // namespace kz::expr
