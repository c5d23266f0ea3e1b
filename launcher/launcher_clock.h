#pragma once
// The launcher's clock: the local date and time that the log lines, the
// consolidation file names and the schedule read. Tests put a clock of
// their own in its place.
#include <cstdint>
#include <string>

namespace kz::launcher {

struct LocalTime {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    auto operator<=>(const LocalTime&) const = default;
    // Seconds since an arbitrary start, for differences.
    std::int64_t serial() const;
};

class LauncherClock {
public:
    virtual ~LauncherClock() = default;
    // The local time now.
    virtual LocalTime now() const;
};

// The system's clock.
LauncherClock& systemClock();

// "m/d/yy hh:nn am" (the month and day without a leading zero).
std::string formatLogDateTime(const LocalTime& t);
// "hh:nn am".
std::string formatLogTime(const LocalTime& t);
// "h:nn:ss" of a number of seconds.
std::string formatDuration(std::int64_t seconds);
// "yyyymmdd-hhnnss".
std::string formatStamp(const LocalTime& t);

}  // namespace kz::launcher
