#pragma once
// Timers of a running dialog. A host that has them (the templates' Qt
// host) implements DialogTimers beside DialogHost; a procedure reaches
// them through dialogTimers(host), which answers do-nothing timers for a
// host without. A timer that runs out sends the procedure a Command whose
// id is dialogTimerCommand(timer), again every period until it is stopped.
#include "platform/dialogs/dialog_runner.h"

namespace kz {

// Control ids are positive: these stand for timers.
inline constexpr int dialogTimerCommand(int timerId) { return -3000 - timerId; }

class DialogTimers {
public:
    virtual ~DialogTimers() = default;
    // Starts (or starts again) the timer.
    virtual void setTimer(int /*timerId*/, int /*milliseconds*/) {}
    virtual void killTimer(int /*timerId*/) {}
};

inline DialogTimers& dialogTimers(DialogHost& host) {
    static DialogTimers none;
    auto* timers = dynamic_cast<DialogTimers*>(&host);
    return timers ? *timers : none;
}

}  // namespace kz
