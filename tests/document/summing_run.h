#pragma once
// Test double of what a report run does while the totals pass reads: the
// group breaks found by comparing each group field with the record before,
// counts and sums accumulated into the totals' value buffers (reset where
// their group breaks), the group order kept as the document keeps it. Enough
// to drive the totals pass over real tables; the report run has its own.
#include <cstring>
#include <string>
#include <vector>

#include "document/totals_pass.h"
#include "model/composite.h"
#include "model/model_host.h"
#include "model/run_hooks.h"

namespace kz::test {

class SummingRun : public ModelHost, public RunHooks, public doc::TotalsPassHooks {
public:
    explicit SummingRun(CKzComposite& model) : model_(model) {
        model.host = this;
        model.runHooks = this;
    }
    ReportOrder order;

    ReportOrder reportOrder() const override { return order; }
    void clearGroupBreaks() override {
        for (auto& g : order.groups) g.runState &= static_cast<std::uint8_t>(~1u);
    }
    void markGroupsBreaking() override {
        for (int g = 0; g < order.groupCount(); ++g) order.groups[static_cast<std::size_t>(g)].runState |= 1;
    }
    void resetTotals() override {
        perGroup_.clear();
        seen_ = false;
        stamp_ = ~0u;
        for (auto& f : model_.fields)
            if (f->isTotal() && f->value) setNumber(*f, 0);
    }
    void recordSelected() override { ++selected; }
    // A used total reads its source field.
    void propagateUsedMarks() override {
        for (auto& f : model_.fields)
            if (f->isTotal() && (f->fieldFlags & kFfUsed))
                if (FieldEntry* source = model_.GetFieldEntry(f->sourceIndex)) source->fieldFlags |= kFfUsed;
    }

    EngineError onRecordRead(FieldEntry* total, RecordHookKind kind) override {
        // The breaks once a record, whichever call comes first (a replayed
        // record feeds its totals before it is accepted).
        if (model_.run.deliveredRecords != stamp_) {
            stamp_ = model_.run.deliveredRecords;
            findBreaks();
        }
        if (kind == RecordHookKind::TotalHolds && total && total->value) {
            const int level = total->totalLevel;
            if (level <= 7 && (order.groups[static_cast<std::size_t>(level)].runState & 1)) setNumber(*total, 0);
            setNumber(*total, number(*total) + added(*total));
        }
        return EngineError::Ok;
    }

    // Totals kept per group for the one-scan pass (cleared, the pass reads
    // the records in group order).
    bool groupTotals = true;
    bool keepsGroupTotals() const override { return groupTotals; }
    EngineError addIntoGroupTotals(FieldEntry& total, std::uint32_t group) override {
        const auto field = static_cast<std::size_t>(model_.GetFieldIndex(&total));
        if (perGroup_.size() <= field) perGroup_.resize(field + 1);
        std::vector<double>& sums = perGroup_[field];
        if (sums.size() <= group) sums.resize(static_cast<std::size_t>(group) + 1, 0.0);
        double& sum = sums[group];
        sum += added(total);
        setNumber(total, sum);
        return EngineError::Ok;
    }

    static double number(const FieldEntry& e) {
        double v = 0;
        std::memcpy(&v, e.value, 8);
        return v;
    }
    long selected = 0;

private:
    // What the current record adds to a total: 1 to a count, its source's
    // value (0 when blank) to a sum.
    double added(const FieldEntry& total) const {
        double add = 1;
        if (total.totalKind == 1) {
            const FieldEntry* source = model_.GetFieldEntry(total.sourceIndex);
            std::memcpy(&add, source->value, 8);
            if (source->valueState & 1) add = 0;  // blank
        }
        return add;
    }
    static void setNumber(FieldEntry& e, double v) {
        std::memcpy(e.value, &v, 8);
        e.valueState &= static_cast<std::uint8_t>(~7u);
    }
    // The totals' values become their previous-record values, and the
    // groups whose field changed break.
    void findBreaks() {
        for (auto& f : model_.fields)
            if (f->isTotal() && f->value) model_.KeepPreviousValue(*f);
        const int groups = order.groupCount();
        last_.resize(static_cast<std::size_t>(groups));
        bool breaking = false;
        for (int g = 0; g < groups; ++g) {
            const FieldEntry* e = model_.GetFieldEntry(order.groups[static_cast<std::size_t>(g)].field);
            // A text up to its end, as the run compares it.
            std::string now = e->valueType() == 0 && !e->isMemo()
                                  ? std::string(e->textValue())
                                  : std::string(reinterpret_cast<const char*>(e->value), model_.GetFieldValueSize(*e));
            breaking = breaking || (seen_ && now != last_[static_cast<std::size_t>(g)]);
            if (breaking) order.groups[static_cast<std::size_t>(g)].runState |= 1;
            last_[static_cast<std::size_t>(g)] = std::move(now);
        }
        seen_ = true;
    }
    CKzComposite& model_;
    std::uint32_t stamp_ = ~0u;
    std::vector<std::string> last_;
    std::vector<std::vector<double>> perGroup_;  // by total's field index, then group
    bool seen_ = false;
};

}  // namespace kz::test
