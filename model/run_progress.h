#pragma once
// What a long step of a run tells the user and how the user stops it: the
// read counters, the record sort and its merge fill the run status lines
// (a title and three label/value lines) and ask whether the user cancelled.
// The run's host implements it; the default shows nothing and never
// cancels.
#include <array>
#include <optional>
#include <string>

namespace kz {

// One update of the run status lines: string-table ids for the title and
// labels (0 leaves the line as it is, a negative id blanks it) and value
// texts (none leaves them).
struct RunStatusLines {
    int title = 0;
    std::array<int, 3> labels{};
    std::array<std::optional<std::string>, 3> values;
};

class RunProgress {
public:
    virtual ~RunProgress() = default;
    // Shows the lines (opening the status window on the first update).
    virtual void showStatus(const RunStatusLines& /*lines*/) {}
    // Lets the user's events through; true once the user cancelled (and
    // from then on).
    virtual bool cancelRequested() { return false; }
    // The preparation is over: the status window goes.
    virtual void endStatus() {}
};
RunProgress& noRunProgress();

}  // namespace kz
