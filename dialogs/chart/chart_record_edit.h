#pragma once
// A chart record of the open report under edit: the record read from the
// document into a sheet model, the report's fields and band lines that the
// sheet's check reads, and the confirmed settings written back into the
// document's record (or appended as a new chart). Until commit the
// document is not touched, so a cancelled sheet leaves the report as it was.
#include <memory>
#include <optional>

#include "chart/report_chart_services.h"
#include "dialogs/chart/chart_sheet_model.h"
#include "run/layout/run_layout.h"

namespace kz {
class CKzDoc;
}

namespace kz::chartsheet {

// The program's chart defaults ([Defaults] ChartFontBase and ChartPalette).
struct ChartDefaults {
    std::string face = "Arial";
    int palette = 0;
};

// The setup of a sheet on this report: its field lines (sorted by name
// when the preference says so) and the defaults. The faces are the
// caller's (the user interface's font list).
ChartSheetSetup chartSheetSetupOf(const CKzDoc& doc, const ChartDefaults& defaults, const UnitMetrics& metrics,
                                  bool sortedNames);

class ChartRecordEdit {
public:
    // The chart of doc.charts[index]; invalid when there is none or its
    // record does not read.
    ChartRecordEdit(CKzDoc& doc, int index, ChartSheetSetup setup);
    // A new chart in frame (layout pixels), appended only by commit.
    ChartRecordEdit(CKzDoc& doc, const chart::ChartFrame& frame, ChartSheetSetup setup);
    ~ChartRecordEdit();

    bool valid() const { return model_ != nullptr; }
    ChartSheetModel& model() { return *model_; }
    chart::ChartReportServices& report() { return *services_; }
    // The sheet's OK: the settings into the record, which is written back
    // (or appended); the report is marked modified when they changed.
    void commit();
    // The index of the record written.
    int index() const { return index_; }

private:
    void prepare(ChartSheetSetup setup, bool newChart);
    CKzDoc& doc_;
    int index_ = -1;
    chart::ChartEntry entry_;
    run::RunLayout layout_;
    std::unique_ptr<chart::ReportChartServices> services_;
    std::unique_ptr<ChartSheetModel> model_;
};

}  // namespace kz::chartsheet
