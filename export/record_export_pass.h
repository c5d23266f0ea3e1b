#pragma once
// The record-style exports' pass: one pass over the report's records that
// hands the driver, field by field, the values of the fields placed on the
// chosen band at the moments that band would print: the record band for
// each record, a group header or footer when its group breaks (a footer
// with the saved values of the group that ended, also at the end of the
// data), the title before the first record and the summary after the last.
// A narrowed copy of the report run's record loop: no pages, no
// composition.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "export/record_columns.h"
#include "platform/drivers/kz_driver_abi.h"
#include "run/job/page_job.h"
#include "run/layout/run_layout.h"
#include "run/pass/record_source.h"
#include "run/pass/report_run.h"
#include "run/pass/run_fields.h"
#include "run/value_formatter.h"

namespace kz {

// The most characters of a memo an export writes.
inline constexpr std::size_t kExportMemoMax = 9999;

// Where the pass's fields go: the driver's output, opened at the first
// record.
class RecordExportSink {
public:
    virtual ~RecordExportSink() = default;
    // OpenOutput: false after the message that says why.
    virtual bool OpenOutput() { return false; }
    // Before each line of fields.
    virtual void beginLine() {}
    // The driver's write entry for one field: the block's status after it
    // (kKzRecWriteError: the file cannot be written; kKzRecStopLine: the
    // line ends here).
    virtual std::int32_t write(int /*objectIndex*/, const KzFieldValue& /*value*/) { return kKzRecLineStart; }
    // The output file's name for messages.
    virtual std::string outputName() const { return {}; }
};

// The whole text of a memo field of the current record; the run's buffer
// holds only its start.
class MemoTextSource {
public:
    virtual ~MemoTextSource() = default;
    // Whether whole memos can be read (else the run's buffer is written).
    virtual bool hasMemos() const { return false; }
    // Up to `limit` characters; none when it cannot be read.
    virtual std::optional<std::string> memoText(int /*field*/, std::size_t /*limit*/) { return std::nullopt; }
};
MemoTextSource& noMemoTextSource();

// The delimited types' value text settings ([Export] of the settings).
struct DelimitedValueSettings {
    bool keepNumFormats = false;  // CSVKeepNumFormats: numbers in their own style
    int keepDateFormats = 0;      // CSVKeepDateFormats: 1 own pictures; 2 regional with four-digit years
};

struct RecordPassSettings {
    int exportType = 6;
    int band = run::kRecord;  // the band whose lines are written
    bool selectedBandOnly = true;
    DelimitedValueSettings delimited;
    run::FormatSettings format;
};

// The facts of every run field for the field filter (by run field index).
using ExportFieldFactsTable = std::vector<ExportFieldFacts>;

class RecordExportPass : public run::RecordCallback {
public:
    RecordExportPass(run::RunLayout& layout, run::RunFields& fields, const ExportFieldFactsTable& facts,
                     run::RecordSource& source, RecordExportSink& sink, RecordPassSettings settings, run::RunHost& host,
                     MemoTextSource& memos = noMemoTextSource());

    // RunRecordExport: the pass (again while it asks for a restart); true
    // when it ended normally with output (or, in the viewers, with no
    // records), false after its message.
    bool RunRecordExport();

    // Whether the layout object at `index` is written with the pass's type
    // and band (the field filter).
    bool acceptsObject(int index) const;
    // Its column description for the type.
    KzColumnInfo describeObject(int index) const;

    // Hears of the counts the "Printing" dialog shows: the records read
    // (every tenth, and once at the end) and, in the place of a page-style
    // export's page, the lines exported. None by default.
    run::PageJobEvents* counts = nullptr;

    int runState() const { return runState_; }
    int recordsRead() const { return recordsRead_; }
    int linesWritten() const { return linesWritten_; }
    // Memo values cut to the most an export writes.
    int memosCut() const { return memosCut_; }

    int OnRecordRead(int type, int field) override;
    // The outermost group breaking at the record just read: each group's
    // pre-processed totals are read again from there, as the page does.
    int breakingLevel() const override { return breakFound_ ? breakLevel_ : -1; }

private:
    bool RecordExportPassOnce();
    void postCounts();
    int ExportBandLines(int band);
    int ExportLineFields(int line, int band);
    bool fieldValue(const run::RunObject& o, int band, KzFieldValue& value, std::string& text);
    std::optional<std::string> ReadWholeMemo(int field, bool saved);
    void InitRunGroups();
    bool DetectGroupBreaks();
    void ResetLevelTotals(int level);
    void ResetRepeatSuppression(int level);
    int GroupLevelOfField(int field) const;
    bool levelBreaks(int level) const;
    bool showsSaved(int band) const { return run::isGroupFooter(band) && recordsRead_ > 0; }
    bool worksheet() const { return settings_.exportType >= 2 && settings_.exportType <= 4; }
    bool delimited() const { return settings_.exportType == 6 || settings_.exportType == 7; }
    // The kept blank a field's text holds for a blank: -1 for a table's
    // text, whose bytes are its own.
    int keptBlankOf(const run::RunField& f) const { return f.format.tableText ? -1 : formatter_.settings().keptBlank; }

    run::RunLayout& layout_;
    run::RunFields& fields_;
    const ExportFieldFactsTable& facts_;
    run::RecordSource& source_;
    RecordExportSink& sink_;
    RecordPassSettings settings_;
    run::RunHost& host_;
    MemoTextSource& memos_;
    run::ValueFormatter formatter_;
    run::ValueFormatter regionalFormatter_;  // the delimited types' regional texts
    // The delimited types' format of each field, worked out once a run.
    std::vector<run::FieldFormat> delimitedFormats_;

    int runState_ = run::kRunning;
    int groupCount_ = 0;
    std::array<std::array<std::uint8_t, run::kGroupValueSize>, 8> groupValues_{};
    bool breakFound_ = false;
    int breakLevel_ = -1;  // the outermost level breaking, while breakFound_
    int recordsRead_ = 0;
    int linesWritten_ = 0;
    int memosCut_ = 0;
    bool outputOpen_ = false;
    std::vector<int> printingLines_;  // the band's lines whose conditions hold, kept between records
};

}  // namespace kz
