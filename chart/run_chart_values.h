#pragma once
// The running report's values as the charts read them: the run's fields
// (current values, or the saved ones of the record before a group break),
// its group levels and their breaks, the totals' kinds and parts.
#include <array>
#include <cstring>
#include <vector>

#include "chart/chart_values.h"
#include "model/field_entry.h"
#include "run/layout/run_layout.h"
#include "run/pass/run_fields.h"

namespace kz::chart {

// Final: the charts' per-record path reads its values and keys through
// this type itself, with the reads below inline.
class RunChartValues final : public ChartRunValues {
public:
    // calculations: per field, whether it is a calculation.
    RunChartValues(const run::RunLayout& layout, const run::RunFields& fields, std::vector<bool> calculations)
        : layout_(layout), fields_(fields), calculations_(std::move(calculations)) {}

    void setCollecting(bool on) { collecting_ = on; }
    void setPassNumber(int pass) { pass_ = pass; }
    // Labels and plain values read from the saved values (a group just
    // ended: its footer shows the record before the break).
    void setReadSaved(bool saved) { saved_ = saved; }
    // The group breaks the charts see; by default the layout's run flags.
    void setBreaks(const std::array<bool, 8>* breaks) { breaks_ = breaks; }

    bool collecting() const override { return collecting_; }
    int passNumber() const override { return pass_; }
    bool groupBroke(int g) const override {
        if (g < 0 || g >= 8) return false;
        if (breaks_) return (*breaks_)[static_cast<std::size_t>(g)];
        return (layout_.groups[static_cast<std::size_t>(g)].runFlags & run::kGroupBreaks) != 0;
    }
    bool groupDefined(int g) const override;
    int outermostBreak() const override;
    std::optional<double> number(int field) const override;
    std::optional<ChartKey> key(int field, int keyType) const override;
    bool numberKey(int field, int keyType, double& number, std::int32_t& day) const override {
        if (!valid(field)) return false;
        const run::RunField& f = fields_.at(field);
        const std::vector<std::uint8_t>& bytes = readSaved(field) ? f.saved : f.current;
        number = 0;
        day = 0;
        switch (keyType) {
        case kKeyNumber:
        case kKeyTime:
            if (!(f.format.typeFlags & kFfNumeric)) return false;
            number = bufferNumber(bytes);
            return true;
        case kKeyDate:
        case kKeyDateTime:
            if (bytes.size() < sizeof day) return false;
            std::memcpy(&day, bytes.data(), sizeof day);
            return true;
        case kKeyLogical: day = !bytes.empty() && bytes[0] ? 1 : 0; return true;
        default: return false;
        }
    }
    int totalKind(int field) const override;
    TotalParts totalParts(int field) const override;
    // As number() and totalParts(), reading the field once: every record of
    // a chart's value field comes here.
    bool chartValue(int field, int kind, double& value, TotalParts& parts) const override {
        if (!valid(field)) return false;
        const run::RunField& f = fields_.at(field);
        if (!(f.format.typeFlags & kFfNumeric)) return false;
        double v = 0;
        if (!fields_.nonBlankNumber(field, saved_ && !f.isTotal, v)) return false;
        value = v;
        if (keepsParts(kind)) parts = totalParts(field);
        return true;
    }
    int totalResetGroup(int field) const override;
    bool isCalculation(int field) const override;
    std::string fieldName(int field) const override;

private:
    // A number value buffer's number, as the run reads it (0 when too short).
    static double bufferNumber(const std::vector<std::uint8_t>& bytes) {
        double v = 0;
        if (bytes.size() >= sizeof v) std::memcpy(&v, bytes.data(), sizeof v);
        return v;
    }
    bool valid(int field) const { return field >= 0 && field < fields_.count(); }
    bool readSaved(int field) const { return saved_ && !fields_.at(field).isTotal; }

    const run::RunLayout& layout_;
    const run::RunFields& fields_;
    std::vector<bool> calculations_;
    const std::array<bool, 8>* breaks_ = nullptr;
    bool collecting_ = false;
    int pass_ = 3;
    bool saved_ = false;
};

}  // namespace kz::chart
