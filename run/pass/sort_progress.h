#pragma once
// The record sort of a run as the user sees it: the run status lines
// "Sorting" with "Records Read:" and "Selected:" counting as the records are
// read, "Merging" with "Merge files remaining:" while the sorted runs are
// merged, and the user's cancel stopping the read or the merge (the sort
// then fails and removes its files).
#include "document/selected_records_sort.h"
#include "model/model_callbacks.h"
#include "run/pass/read_progress.h"

namespace kz::run {

class SortProgress : public doc::RecordSortHooks, private kz::RecordCallback {
public:
    // Shows the sort's title and zeroed counters at once.
    SortProgress(CKzComposite& model, RunProgress& progress);

    kz::RecordCallback* readCallback() override { return this; }
    void recordSelected() override { counts_.countSelected(); }
    // Before a sorted run is written, and before each merge pass: the
    // lines shown and the cancel asked whatever the time.
    void refreshProgress() override { counts_.refresh(); }
    bool cancelRequested() override { return counts_.cancelDue(); }
    void mergeStatus(int remaining) override { counts_.mergeStatus(kStrMerging, remaining); }

    // The user cancelled the sort.
    bool cancelled() const { return counts_.cancelled(); }
    // The records the sort selected.
    std::int64_t selected() const { return counts_.selected(); }

private:
    bool stopAfterRecord() override { return counts_.afterRecord(); }

    ReadProgress counts_;
};

}  // namespace kz::run
