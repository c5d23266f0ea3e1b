#pragma once
// The read counters of a pass over the records as the run status shows
// them: the pass's title over "Records Read:" and "Selected:", brought up to
// date every tenth record at most fifty times a second (pumping events for
// every record would cost more than reading it), and the user's cancel
// asked at those moments; once given it stays. The record sort, the
// pre-processed totals pass and the chart pre-pass share it.
#include <chrono>
#include <cstdint>

#include "model/run_progress.h"

namespace kz {
class CKzComposite;
}

namespace kz::run {

// Texts of the run status lines.
enum ReadProgressText : int {
    kStrSorting = 212,          // "Sorting"
    kStrMerging = 213,          // "Merging"
    kStrSortingTotals = 214,    // "Sorting Totals"
    kStrTotaling = 215,         // "Totaling"
    kStrMergingTotals = 216,    // "Merging Totals"
    kStrRecordsRead = 217,      // "Records Read:"
    kStrSelected = 218,         // "Selected:"
    kStrMergeRemaining = 219,   // "Merge files remaining:"
    kStrGroupTotalsRead = 220,  // "Group totals read:"
    kStrChartingPass = 355,     // "Charting Pass"
};

class ReadProgress {
public:
    ReadProgress(const CKzComposite& model, RunProgress& progress) : model_(model), progress_(progress) {}

    // The pass's title and both counters, shown at once (the cancel asked):
    // none read yet, and the selected ones from `selected`.
    void start(int title, std::int64_t selected = 0);
    void countSelected() { ++selected_; }
    std::int64_t selected() const { return selected_; }
    // After each record read: true once the user cancelled.
    bool afterRecord();
    // The counts shown and the cancel asked whatever the time.
    bool refresh();
    // The cancel asked when the last question is long enough ago, or now.
    bool cancelDue();
    bool askCancel();
    // "Merge files remaining:" under the merge's title; -1 clears the line.
    // The counts stay hidden while the merge shows.
    void mergeStatus(int title, int remaining);
    // Time to show something again (and the clock set for the next).
    bool due();
    bool cancelled() const { return cancelled_; }
    RunProgress& lines() { return progress_; }

private:
    void showCounts();

    const CKzComposite& model_;
    RunProgress& progress_;
    std::int64_t read_ = 0;  // the model's count at the last record
    std::int64_t selected_ = 0;
    unsigned calls_ = 0;
    bool merging_ = false;
    bool cancelled_ = false;
    std::chrono::steady_clock::time_point last_{};
};

}  // namespace kz::run
