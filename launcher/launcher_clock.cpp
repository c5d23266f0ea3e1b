/*
 * Turns the system's time into calendar fields, and those fields or a count of seconds into log
 * and file-name texts; the formatters use just the values handed in, so a replaced clock decides
 * what they print.
 */
#include "launcher/launcher_clock.h"

#include <cstdio>
#include <ctime>

#include "services/calendar.h"

namespace kz::launcher {

std::int64_t LocalTime::serial() const {
    const std::int64_t days = dayFromYmd(year, month, day);
    return ((days * 24 + hour) * 60 + minute) * 60 + second;
}

LocalTime LauncherClock::now() const {
    const std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    // The C library counts years from 1900 and months from 0, so 124 and 0 become 2024 and 1.
    return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

LauncherClock& systemClock() {
    static LauncherClock clock;
    return clock;
}

std::string formatLogTime(const LocalTime& t) {
    // Hours 0 and 12 both leave 0 and show as 12: 0:05 gives "12:05 am", 13:05 gives "01:05 pm".
    const int hour12 = t.hour % 12 == 0 ? 12 : t.hour % 12;
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%02d:%02d %s", hour12, t.minute, t.hour < 12 ? "am" : "pm");
    return buffer;
}

std::string formatLogDateTime(const LocalTime& t) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%d/%d/%02d ", t.month, t.day, t.year % 100);
    return buffer + formatLogTime(t);
}

std::string formatDuration(std::int64_t seconds) {
    if (seconds < 0) seconds = 0;
    char buffer[48];
    // Hours do not wrap into days: 90061 seconds gives "25:01:01".
    std::snprintf(buffer, sizeof buffer, "%lld:%02lld:%02lld", static_cast<long long>(seconds / 3600),
                  static_cast<long long>(seconds / 60 % 60), static_cast<long long>(seconds % 60));
    return buffer;
}

std::string formatStamp(const LocalTime& t) {
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%04d%02d%02d-%02d%02d%02d", t.year, t.month, t.day, t.hour, t.minute,
                  t.second);
    return buffer;
}

}  // namespace kz::launcher
