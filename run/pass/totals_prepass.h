#pragma once
// The run's side of the pass that counts the pre-processed totals before
// the printing pass: the report's totals accumulate by their kind exactly
// as the printing pass accumulates its running totals, reset where their
// group breaks, and their values go into the record model, which writes one
// block per group to the totals file (and sorts the groups by them).
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "document/totals_pass.h"
#include "model/run_hooks.h"
#include "run/pass/run_fields.h"
#include "run/pass/totals_progress.h"

namespace kz {
class CKzDoc;
class CKzComposite;
}  // namespace kz

namespace kz::run {

class TotalsPrepass : public doc::TotalsPassHooks, private RunHooks {
public:
    // progress: the pass's status lines and the user's cancel;
    // sortedSelected: the records the record sort selected, when there was one.
    TotalsPrepass(CKzDoc& doc, CKzComposite& model, RunProgress& progress = noRunProgress(),
                  std::optional<std::int64_t> sortedSelected = std::nullopt);
    TotalsPrepass(const TotalsPrepass&) = delete;
    TotalsPrepass& operator=(const TotalsPrepass&) = delete;

    // The pass (and the sort of the groups by their totals): Ok or the
    // engine code. The model's own hooks and use marks come back after it.
    EngineError run();

    void markUsedFields() override;
    void propagateUsedMarks() override;
    void resetTotals() override;
    void markGroupsBreaking() override;
    EngineError evaluateLevel(int level) override;
    std::int32_t recordReadState() override { return readState_; }
    void setRecordReadState(std::int32_t state) override { readState_ = state; }
    bool filterUsesTotals() override;
    kz::RecordCallback* readCallback() override { return &progress_; }
    void recordSelected() override { progress_.recordSelected(); }
    void groupTotalRead() override { progress_.groupTotalRead(); }
    void sortStatus(int phase) override { progress_.sortStatus(phase); }
    bool cancelRequested() override { return progress_.cancelRequested(); }
    void mergeStatus(int remaining) override { progress_.mergeStatus(remaining); }

    // The user cancelled the pass (or the sort of its groups).
    bool cancelled() const { return progress_.cancelled(); }

private:
    EngineError onRecordRead(FieldEntry* total, RecordHookKind kind) override;
    bool keepsGroupTotals() const override { return true; }
    EngineError addIntoGroupTotals(FieldEntry& total, std::uint32_t group) override;
    // Once a record: the totals' values become their previous ones, the
    // groups whose field changed break, the levels that close are evaluated
    // and their totals start again.
    EngineError startRecord();
    bool levelBreaks(int level) const;
    // The model's value of an entry into its run field, and a total's run
    // value back into the model.
    void takeValue(int i);
    void giveValue(int i);

    CKzDoc& doc_;
    CKzComposite& model_;
    RunFields fields_;
    std::vector<int> totals_;  // the pre-processed totals
    // A total's value in one group, kept while the pass adds the records
    // into their groups' totals in one scan: by total (as totals_), then
    // by group number.
    struct GroupValue {
        RunTotal total;
        std::vector<std::uint8_t> current;
        std::uint8_t state = 0;
        bool started = false;
    };
    std::vector<int> totalPosition_;  // by field index: the place in totals_, -1 none
    std::vector<std::vector<GroupValue>> groupTotals_;
    std::vector<std::string> groupValues_;  // each group field's value at the last record
    std::uint32_t stamp_ = ~0u;             // the record whose start was handled
    bool seen_ = false;                     // a record was read in this pass
    std::int32_t readState_ = 0;
    TotalsProgress progress_;
};

}  // namespace kz::run
