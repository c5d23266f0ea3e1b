#pragma once
// The charts of one run of a report: checked before it starts, their
// pre-pass over the records for title and header charts, the values they
// collect as the records pass, and each drawn at its band line onto the
// run's page output (ordinal 29) with its own data.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "chart/chart_feeds.h"
#include "chart/document_charts.h"
#include "chart/report_chart_services.h"
#include "chart/run_chart_values.h"
#include "platform/gdi/chart_record_picture.h"
#include "run/output/page_output.h"
#include "run/pass/record_source.h"
#include "run/pass/report_run.h"
#include "run/pass/run_charts.h"

namespace kz::chart {

class ReportCharts : public run::RunCharts {
public:
    // Checks every chart against the run's layout and adds a chart object
    // to it for each chart that passed.
    ReportCharts(const CKzComposite& model, DocumentCharts charts, run::RunLayout& layout, run::RunFields& fields,
                 run::RecordSource& source, run::PageOutput& output);
    ~ReportCharts() override;

    std::string refusal() override { return refusal_; }
    int prePass(run::RunHost& host) override;
    void setDrawStop(std::function<bool()> stop) override { *drawStop_ = std::move(stop); }
    void addRecordData(int field) override;
    void accumulateChartValues(bool endOfReport) override;
    bool drawChart(int chartIndex, int x, int y) override;
    int keepChart(int chartIndex) override;
    bool drawKeptChart(int key, int x, int y) override;
    void releaseKeptCharts() override;
    void resetAllChartData() override;

    const DocumentCharts& charts() const { return charts_; }
    // The newest picture drawn of a chart (null before its first drawing).
    const KzChartPicture* newestPicture(int chartIndex) const;

private:
    class PrePassHost;

    // The chart's picture from the values current now; null when its data
    // cannot be built (the chart is left out for this record).
    std::unique_ptr<KzChartPicture> makePicture(int chartIndex);
    bool placePicture(int chartIndex, const KzChartPicture& picture, int x, int y);

    DocumentCharts charts_;
    const CKzComposite& model_;  // whose read count the pre-pass shows
    ReportChartServices services_;
    run::RunLayout& layout_;
    run::RunFields& fields_;
    run::RecordSource& source_;
    run::PageOutput& out_;
    RunChartValues values_;
    ChartFeeds feeds_;  // the series each chart field's values reach
    std::string refusal_;
    std::vector<int> recordFields_;  // chart value fields of the record level: passed on at every record
    std::vector<int> totalFields_;   // chart value fields passed on when their level breaks
    std::vector<int> totalLevels_;   // and their levels (0 the report, g + 1 group g)
    // The run's stop for drawings; shared with every picture made, so that
    // a picture that outlives the run never reaches it once cleared.
    std::shared_ptr<std::function<bool()>> drawStop_ = std::make_shared<std::function<bool()>>();
    std::vector<std::unique_ptr<KzChartPicture>> pictures_;
    std::vector<std::pair<int, std::unique_ptr<KzChartPicture>>> kept_;  // a row's pictures across, by key
};

// The charts' maker the programs install: the document's charts read and
// checked for each run.
run::RunChartsMaker& reportChartsMaker();

}  // namespace kz::chart
