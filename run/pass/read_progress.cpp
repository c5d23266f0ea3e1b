/*
 * Paces the status display and cancel polling of a record pass with a call count and one shared
 * clock. Starting a pass resets its counts but keeps a cancel already given, so later passes on
 * the same object still report it. While a merge shows, record counts are held back until it is
 * cleared or a new pass starts.
 */
#include "run/pass/read_progress.h"

#include <algorithm>
#include <string>

#include "model/composite.h"

namespace kz::run {

namespace {
constexpr auto kShowEvery = std::chrono::milliseconds(20);
}  // namespace

void ReadProgress::start(int title, std::int64_t selected) {
    selected_ = selected;
    read_ = 0;
    calls_ = 0;
    merging_ = false;
    RunStatusLines lines;
    lines.title = title;
    lines.labels = {kStrRecordsRead, kStrSelected, -1};
    lines.values = {std::string("0"), std::to_string(selected_), std::string()};
    progress_.showStatus(lines);
    last_ = std::chrono::steady_clock::now();
    // The window paints, and a cancel given before the pass counts.
    askCancel();
}

bool ReadProgress::due() {
    const auto now = std::chrono::steady_clock::now();
    if (now - last_ < kShowEvery) return false;
    last_ = now;
    return true;
}

bool ReadProgress::askCancel() {
    if (!cancelled_) cancelled_ = progress_.cancelRequested();
    return cancelled_;
}

void ReadProgress::showCounts() {
    if (merging_) return;
    RunStatusLines lines;
    // The model counts the records each pass reads, from its rewind on; a
    // pass that rewound at its end shows what it read.
    lines.values[0] = std::to_string(std::max<std::int64_t>(model_.engine.recordsRead, read_));
    lines.values[1] = std::to_string(selected_);
    progress_.showStatus(lines);
}

bool ReadProgress::afterRecord() {
    if (cancelled_) return true;
    read_ = model_.engine.recordsRead;
    // The count is tested first, so the clock is read only on calls 10, 20, 30; a tenth call under
    // 20 ms after the last reset waits for the next tenth.
    if (++calls_ % 10 != 0 || !due()) return false;
    showCounts();
    return askCancel();
}

bool ReadProgress::refresh() {
    showCounts();
    return askCancel();
}

bool ReadProgress::cancelDue() {
    // due() restarts the clock, so asking here also postpones the next count display in
    // afterRecord.
    if (!cancelled_ && due()) askCancel();
    return cancelled_;
}

void ReadProgress::mergeStatus(int title, int remaining) {
    RunStatusLines lines;
    if (remaining < 0) {
        lines.labels[0] = -1;
        lines.values[0] = std::string();
    } else {
        // Title and labels are filled only when a merge begins; later calls fill the number alone.
        if (!merging_) {
            lines.title = title;
            lines.labels = {kStrMergeRemaining, -1, -1};
            lines.values[1] = lines.values[2] = std::string();
        }
        lines.values[0] = std::to_string(remaining);
    }
    merging_ = remaining >= 0;
    progress_.showStatus(lines);
    if (merging_) askCancel();
}

}  // namespace kz::run
