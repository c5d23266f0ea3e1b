#pragma once
// The Timer Settings dialog apart from its widgets: the clock it shows,
// the date and time boxes rewritten in their patterns ("mm/dd/yyyy",
// "hh:nn am/pm"), the stepping buttons and the checks of "Set Timer" in
// their order. Dates and times are read by the schedule's one parser, the
// one the main window's tick uses.
#include <optional>
#include <string>

#include "launcher/schedule_time.h"

namespace kz::launcher {

struct LocalDateTime {
    ScheduleDate date;
    int hour = 0, minute = 0, second = 0;
};

// Where the dialog reads the present moment; tests hold it still.
class LocalClock {
public:
    virtual ~LocalClock() = default;
    virtual LocalDateTime now() const;
};
const LocalClock& systemLocalClock();

std::string dialogDateText(const ScheduleDate& date);  // "mm/dd/yyyy"
std::string clockText(const LocalDateTime& moment);    // "mm/dd/yyyy hh:nn am/pm"
// A box that holds a valid date (time) in its pattern; nothing otherwise.
std::optional<std::string> dialogDateOf(const std::string& text, int presentYear);
std::optional<std::string> dialogTimeOf(const std::string& text);

// AdjustDate and AdjustTime: the new box text; an empty box stays empty;
// nothing for a box that holds no date (time), which the dialog tells.
std::optional<std::string> adjustDate(const std::string& text, int days, int presentYear);
std::optional<std::string> adjustTime(const std::string& text, int hours);

// "Set Timer" in its order: the first check that fails, or Set.
enum class TimerCheck { Set, InvalidDate, InvalidTime, DatePassed, TimePassed };
TimerCheck checkTimer(const std::string& dateText, const std::string& timeText, const LocalDateTime& now);
// The message of a failed check (empty for Set).
const char* timerCheckMessage(TimerCheck check);

}  // namespace kz::launcher
