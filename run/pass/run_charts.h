#pragma once
// What the run asks of the report's charts: whether they let the run start,
// their pass over the records before the report pass, the values they
// collect as the records pass, and drawing a chart anchored on a band line
// once that line is on the page. The charts live above the run (chart/);
// they implement this over the document's charts. The default has no charts.
#include <functional>
#include <memory>
#include <string>

namespace kz {
class CKzDoc;
class CKzComposite;
}  // namespace kz

namespace kz::run {

struct RunLayout;
class RunFields;
class RecordSource;
class PageOutput;
class RunHost;

class RunCharts {
public:
    virtual ~RunCharts() = default;
    // The message of the first chart that cannot be drawn; not empty
    // refuses the run.
    virtual std::string refusal() { return {}; }
    // The charts' pass over the records before the report pass; nonzero
    // refuses the run: kEngineCancelled when the user cancelled it (the
    // host's checkCancel is asked as the records pass).
    virtual int prePass(RunHost& /*host*/) { return 0; }
    // Asked now and then while a chart of many points is drawn (the run
    // sets it for its record pass, and clears it after): true stops the
    // drawing, the run having been cancelled.
    virtual void setDrawStop(std::function<bool()> /*stop*/) {}
    // A chart's data gathered from the values of a field (a total or
    // calculation read at its level).
    virtual void addRecordData(int /*field*/) {}
    // A record was selected after others, or the report ended (every
    // level breaks): the chart fields of the record level, and those of the
    // levels that break, pass on the values the records before reached
    // (before totals restart).
    virtual void accumulateChartValues(bool /*endOfReport*/) {}
    // Draws chart chartIndex with its top at y (1/720 inch) and its left at
    // x (layout pixels); false when it could not be drawn (which stops the
    // run). Without charts there is nothing to draw.
    virtual bool drawChart(int /*chartIndex*/, int /*x*/, int /*y*/) { return true; }
    // Records printed side by side go out a row at a time, after later
    // records are read: keepChart makes chart chartIndex's picture from the
    // values current now and returns its key (-1 when nothing is to be
    // drawn); drawKeptChart places it as drawChart does once the row's line
    // is out; releaseKeptCharts lets the row's pictures go.
    virtual int keepChart(int /*chartIndex*/) { return -1; }
    virtual bool drawKeptChart(int /*key*/, int /*x*/, int /*y*/) { return true; }
    virtual void releaseKeptCharts() {}
    // After the record pass: the charts' data is emptied.
    virtual void resetAllChartData() {}
};

// The charts of a report without charts.
RunCharts& noRunCharts();

// Makes the charts of one run of an open report: adds the charts' objects
// to the run's layout and draws them on the run's output. The programs
// install the charts' own maker; the default makes none.
class RunChartsMaker {
public:
    virtual ~RunChartsMaker() = default;
    virtual std::unique_ptr<RunCharts> make(CKzDoc& /*doc*/, CKzComposite& /*model*/, RunLayout& /*layout*/,
                                            RunFields& /*fields*/, RecordSource& /*source*/, PageOutput& /*output*/) {
        return nullptr;
    }
};
RunChartsMaker& noRunChartsMaker();

}  // namespace kz::run
