#pragma once
// The pre-processed totals pass as the user sees it: "Totaling" with
// "Records Read:" and "Selected:" counting while the records are read,
// "Sorting Totals" adding "Group totals read:" while the groups are sorted
// by their totals ("Merging Totals" while their sorted runs merge), and the
// user's cancel stopping the pass or the sort.
#include <cstdint>
#include <optional>

#include "model/model_callbacks.h"
#include "run/pass/read_progress.h"

namespace kz::run {

class TotalsProgress : public kz::RecordCallback {
public:
    // sortedSelected: the records the record sort selected, when the pass
    // replays them (they are not counted again).
    TotalsProgress(const CKzComposite& model, RunProgress& progress,
                   std::optional<std::int64_t> sortedSelected = std::nullopt)
        : counts_(model, progress), sortedSelected_(sortedSelected) {}

    bool stopAfterRecord() override { return counts_.afterRecord(); }
    void recordSelected() {
        if (!sortedSelected_) counts_.countSelected();
    }
    // 2 "Totaling", 1 "Sorting Totals", -1 the group totals line cleared.
    void sortStatus(int phase);
    void groupTotalRead();
    bool cancelRequested() { return counts_.cancelDue(); }
    void mergeStatus(int remaining) { counts_.mergeStatus(kStrMergingTotals, remaining); }
    bool cancelled() const { return counts_.cancelled(); }

private:
    void showGroups();

    ReadProgress counts_;
    std::optional<std::int64_t> sortedSelected_;
    std::int64_t groups_ = 0;
};

}  // namespace kz::run
