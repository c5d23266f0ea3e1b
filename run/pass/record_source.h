#pragma once
// Where a run's records come from. The record model reads the next record
// with its related records, applies the query, and calls the run back as it
// goes: type 1 once the record is selected, type 0 for each total that
// accumulates it, type 2 after its first evaluation round. Before it reads
// the next record it keeps the current values as the saved ones; at the end
// of the data too, so that the closing footers show the last record.
#include <cstdint>
#include <string>
#include <vector>

#include "run/pass/run_fields.h"

namespace kz::run {

// Engine codes the run tests.
inline constexpr int kEngineOk = 0;
inline constexpr int kEngineCancelled = 3074;
inline constexpr int kEngineEndOfData = 3075;

// The run's side of a record read.
class RecordCallback {
public:
    virtual ~RecordCallback() = default;
    // OnRecordRead: type 1 selected, 0 accumulate the total `field`, 2 the
    // page decision. A nonzero answer is an engine code that stops the read.
    virtual int OnRecordRead(int /*type*/, int /*field*/) { return 0; }
    // The outermost group level breaking at the record just selected, -1
    // when none breaks (pre-processed totals are read again from there).
    virtual int breakingLevel() const { return -1; }
};

class RecordSource {
public:
    virtual ~RecordSource() = default;
    // Binds the source to the run's field table before a pass.
    virtual void attach(RunFields& /*fields*/) {}
    // GetNextRecord: an engine code (kEngineEndOfData after the last).
    virtual int GetNextRecord(RecordCallback& /*callback*/) { return kEngineEndOfData; }
    // RewindToScopeStart: the next read gives the first record again.
    virtual void RewindToScopeStart() {}
    // SaveReadPositions / RestoreReadPositions around a look ahead; false on
    // failure.
    virtual bool SaveReadPositions() { return true; }
    virtual bool RestoreReadPositions() { return true; }
    // EvaluateBlankRecord: no record was selected; the values the title
    // and summary then print with: every field blank, the calculations
    // evaluated over the blanks (by default the fields stay as they are,
    // blank at the start of a pass).
    virtual void EvaluateBlankRecord() {}
    // EvaluateGroupLevelFields: the calculations of a level (0-7, 254, 255).
    virtual int EvaluateGroupLevelFields(int /*level*/) { return kEngineOk; }
    // The words for a read that failed with an engine code (the table that
    // could not be read, the link that found no record); empty: the run
    // names the code.
    virtual std::string readErrorText(int /*code*/) { return {}; }
    // The group levels breaking at the current record changed (bit n: level
    // n breaks), as the run found them; the group-level evaluation reads
    // them (which values are swapped in).
    virtual void groupBreaksChanged(std::uint8_t /*breaking*/) {}
    // The run's page number and copy changed (what PAGENO() and COPY()
    // evaluate to from now on).
    virtual void pageChanged(int /*page*/, int /*copy*/) {}
    // CloseRunFiles: the run is over; its work files are closed and removed.
    virtual void endRun() {}
};

// A source over rows of values held in memory, calling back as the record
// model does: the fake the run is tested with until the record model's own
// reader takes its place.
class RowsRecordSource : public RecordSource {
public:
    // A value of a row: a number, a text or null, by the field's type.
    struct Value {
        enum class Kind { Null, Number, Text, Day, Logical } kind = Kind::Null;
        double number = 0;
        std::string text;
        static Value num(double v) { return {Kind::Number, v, {}}; }
        static Value str(std::string s) { return {Kind::Text, 0, std::move(s)}; }
        static Value day(std::int32_t d) { return {Kind::Day, static_cast<double>(d), {}}; }
        static Value logical(bool b) { return {Kind::Logical, b ? 1.0 : 0.0, {}}; }
    };
    using Row = std::vector<Value>;  // by column

    // columns: the field index of each column of the rows.
    RowsRecordSource(std::vector<int> columns, std::vector<Row> rows)
        : columns_(std::move(columns)), rows_(std::move(rows)) {}

    void attach(RunFields& fields) override { fields_ = &fields; }
    int GetNextRecord(RecordCallback& callback) override;
    void RewindToScopeStart() override { next_ = 0; }
    bool SaveReadPositions() override {
        saved_ = next_;
        return true;
    }
    bool RestoreReadPositions() override {
        next_ = saved_;
        return true;
    }
    int recordsRead() const { return static_cast<int>(next_); }

private:
    std::vector<int> columns_;
    std::vector<Row> rows_;
    RunFields* fields_ = nullptr;
    std::size_t next_ = 0;
    std::size_t saved_ = 0;
};

}  // namespace kz::run
