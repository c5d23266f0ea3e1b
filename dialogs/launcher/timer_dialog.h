#pragma once
// frmTimer, "Timer Settings": schedules one run of the whole set, or clears
// the schedule.
#include "dialogs/launcher/timer_model.h"
#include "launcher/report_set.h"

class QWidget;

namespace kz::launcher {

// The main window's schedule timer as the dialog switches it: on shows the
// set's TimerDate and TimerTime in the status box and starts the timer,
// off stops it; clearStatus empties the status box. The default does
// nothing.
class ScheduleSwitch {
public:
    virtual ~ScheduleSwitch() = default;
    virtual void enableTimer(bool on);
    virtual void clearStatus();
};

// Runs the dialog; true after "Set Timer" or "Clear Timer".
bool runTimerDialog(QWidget* owner, ReportSet& set, ScheduleSwitch& schedule,
                    const LocalClock& clock = systemLocalClock());

}  // namespace kz::launcher
