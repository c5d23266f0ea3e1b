#include "run/pass/sort_progress.h"

#include <string>

#include "model/composite.h"

namespace kz::run {

namespace {

enum SortStatusText : int {
    kStrSorting = 212,         // "Sorting"
    kStrMerging = 213,         // "Merging"
    kStrRecordsRead = 217,     // "Records Read:"
    kStrSelected = 218,        // "Selected:"
    kStrMergeRemaining = 219,  // "Merge files remaining:"
};

constexpr auto kShowEvery = std::chrono::milliseconds(20);

}  // namespace

SortProgress::SortProgress(CKzComposite& model, RunProgress& progress)
    : model_(model), progress_(progress), readBase_(model.engine.recordsRead) {
    RunStatusLines lines;
    lines.title = kStrSorting;
    lines.labels = {kStrRecordsRead, kStrSelected, -1};
    lines.values = {std::string("0"), std::string("0"), std::string()};
    progress_.showStatus(lines);
    last_ = std::chrono::steady_clock::now();
}

bool SortProgress::due() {
    const auto now = std::chrono::steady_clock::now();
    if (now - last_ < kShowEvery) return false;
    last_ = now;
    return true;
}

void SortProgress::showCounts() {
    if (merging_) return;
    RunStatusLines lines;
    // The sort's open starts the model's pass count again.
    const auto read = static_cast<std::int64_t>(model_.engine.recordsRead);
    if (read < readBase_) readBase_ = 0;
    lines.values[0] = std::to_string(read - readBase_);
    lines.values[1] = std::to_string(selected_);
    progress_.showStatus(lines);
}

bool SortProgress::stopAfterRecord() {
    if (cancelled_) return true;
    if (++calls_ % 10 != 0 || !due()) return false;
    showCounts();
    cancelled_ = progress_.cancelRequested();
    return cancelled_;
}

void SortProgress::refreshProgress() {
    showCounts();
    if (!cancelled_) cancelled_ = progress_.cancelRequested();
}

bool SortProgress::cancelRequested() {
    if (!cancelled_ && due()) cancelled_ = progress_.cancelRequested();
    return cancelled_;
}

void SortProgress::mergeStatus(int remaining) {
    RunStatusLines lines;
    if (remaining < 0) {
        lines.labels[0] = -1;
        lines.values[0] = std::string();
    } else {
        if (!merging_) {
            lines.title = kStrMerging;
            lines.labels = {kStrMergeRemaining, -1, -1};
            lines.values[1] = lines.values[2] = std::string();
        }
        lines.values[0] = std::to_string(remaining);
    }
    merging_ = remaining >= 0;
    progress_.showStatus(lines);
    if (merging_ && !cancelled_) cancelled_ = progress_.cancelRequested();
}

}  // namespace kz::run
