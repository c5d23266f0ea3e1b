#pragma once
// The record sort of a run as the user sees it: the run status lines
// "Sorting" with "Records Read:" and "Selected:" counting as the records are
// read, "Merging" with "Merge files remaining:" while the sorted runs are
// merged, and the user's cancel stopping the read or the merge (the sort
// then fails and removes its files).
#include <chrono>
#include <cstdint>

#include "document/selected_records_sort.h"
#include "model/model_callbacks.h"
#include "model/run_progress.h"

namespace kz {
class CKzComposite;
}

namespace kz::run {

class SortProgress : public doc::RecordSortHooks, private kz::RecordCallback {
public:
    // Shows the sort's title and zeroed counters at once.
    SortProgress(CKzComposite& model, RunProgress& progress);

    kz::RecordCallback* readCallback() override { return this; }
    void recordSelected() override { ++selected_; }
    // Before a sorted run is written, and before each merge pass: the
    // lines shown and the cancel asked whatever the time.
    void refreshProgress() override;
    bool cancelRequested() override;
    void mergeStatus(int remaining) override;

    // The user cancelled the sort.
    bool cancelled() const { return cancelled_; }

private:
    // Every tenth record read: the counts shown and the cancel asked, at
    // most fifty times a second (pumping events for every tenth record
    // would cost more than reading it).
    bool stopAfterRecord() override;
    bool due();
    void showCounts();

    CKzComposite& model_;
    RunProgress& progress_;
    std::int64_t readBase_ = 0;  // the model's count before the sort
    std::int64_t selected_ = 0;
    unsigned calls_ = 0;
    bool merging_ = false;
    bool cancelled_ = false;
    std::chrono::steady_clock::time_point last_{};
};

}  // namespace kz::run
