/*
 * Answers the interpreter's questions that need no record model: record facts from a table slot,
 * date and time texts in both directions, and the clock. The texts follow the shared intl and
 * dateTime settings, which must be in place before formatting or parsing. The parsing methods turn
 * the calendar functions' special results into a plain yes or no.
 */
#include "expr/run/interpreter_services.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <string>
#include <cstdio>
#include <ctime>

#include "services/calendar.h"
#include "expr/builtins/builtins_common.h"
#include "model/table_slot.h"

namespace kz::expr {

std::int32_t EvalServices::recordNumber(const TableSlot& slot) { return std::int32_t(slot.recordNumber); }
std::int32_t EvalServices::recordCount(const TableSlot& slot) { return std::int32_t(slot.recordCount); }
bool EvalServices::isDeleted(const TableSlot& slot) { return (slot.state & 0x8) != 0; }
bool EvalServices::isScanning(const TableSlot& slot) { return (slot.state & 0x400) != 0; }

bool EvalServices::lastUpdate(const TableSlot* /*slot*/, std::int32_t& day) {
    day = kz::kBlankDate;
    return true;
}

std::size_t EvalServices::formatDate(std::int32_t day, char* buf, std::size_t cap) {
    DateRecord d = dateOfDay(day);
    return kz::formatDate(d.month, d.day, d.year, false, intl, buf, cap);
}

std::size_t EvalServices::formatTime(bool blank, double time, char* buf, std::size_t cap) {
    // By the report's time settings: 12- or 24-hour clock, leading zero,
    // seconds, then the am or pm text after a blank on the 12-hour clock.
    const std::uint16_t pic = dateTime.timePic;
    const bool clock24 = (pic & kTime24Hour) != 0;
    const bool zero = (pic & kTimeLeadingZero) != 0;
    TimeRecord t;
    if (!blank) splitTimeValue(time, t);
    int hour = t.hour;
    // 24:00:00 (a sum of exactly a day kept on its day) is the midnight
    // that ends the day: 12 am, as 0:00 is.
    const std::string& ampm = blank || hour <= 11 || hour == 24 ? dateTime.am : dateTime.pm;
    // The am or pm text was picked from the 24-hour value above, so the hour is folded after it: 0
    // and 24 become 12 am, 12 stays 12 pm, 13 becomes 1 pm.
    if (!clock24) {
        if (hour == 0 || hour == 24)
            hour = 12;
        else if (hour > 12)
            hour -= 12;
    }
    char text[64];
    int n;
    const char sep = dateTime.timeSeparator;
    if (blank) {
        // A blank time keeps the shape of a real one, with asterisks for digits: with a colon,
        // "**:**" or, without the leading zero, "*:**".
        n = std::snprintf(text, sizeof text, "%s%c**", zero ? "**" : "*", sep);
        if (pic & kTimeSeconds) n += std::snprintf(text + n, sizeof text - std::size_t(n), "%c**", sep);
    } else {
        n = std::snprintf(text, sizeof text, zero ? "%02d%c%02d" : "%d%c%02d", hour, sep, int(t.minute));
        if (pic & kTimeSeconds)
            n += std::snprintf(text + n, sizeof text - std::size_t(n), "%c%02d", sep, int(t.second));
    }
    if (!clock24) n += std::snprintf(text + n, sizeof text - std::size_t(n), " %.7s", ampm.c_str());
    // Text too long for buf is cut to cap - 1 characters, so cap must be at least 1.
    std::size_t len = std::size_t(n) < cap ? std::size_t(n) : cap - 1;
    std::memcpy(buf, text, len);
    buf[len] = 0;
    return len;
}

bool EvalServices::parseDate(std::string_view text, std::int32_t& day) {
    // day is written even when the answer is false, so callers must test the answer first.
    day = kz::parseDate(text, dateTime);
    return isValidDay(day);
}

bool EvalServices::parseDateTime(std::string_view text, std::int32_t& day, double& time, bool& hasDate, bool& hasTime) {
    int kind = kz::parseDateTime(text, dateTime, time, day);
    hasDate = kind == kDateOnly || kind == kDateAndTime;
    hasTime = kind == kTimeOnly || kind == kDateAndTime;
    if (kind == kDateTimeInvalid) return false;
    // Each part is checked only if the text had it; the flags tell the caller which of day and
    // time to use.
    if (hasDate && !isValidDay(day)) return false;
    if (hasTime && (std::isinf(time) || time < 0)) return false;
    return true;
}

bool EvalServices::parseElapsed(std::string_view text, double& seconds) {
    seconds = kz::parseTime(text, dateTime, true);
    // An infinite or NaN result means unreadable text. A negative value passes, unlike in
    // parseDateTime.
    return !std::isinf(seconds) && !std::isnan(seconds);
}

void EvalServices::now(std::int32_t& day, double& time) {
    DateRecord d;
    todayDate(d);
    if (dateToDayNumber(d, day) != 0) day = kz::kInvalidDate;
    std::uint8_t h, m, s;
    nowTime(h, m, s);
    // Microseconds since midnight: 1:02:03 is 3723 seconds times kMicrosPerSecond.
    time = ((h * 60.0 + m) * 60.0 + s) * kMicrosPerSecond;
}

}  // namespace kz::expr
