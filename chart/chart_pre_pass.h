#pragma once
// The chart pre-pass: charts in the title or a group header are output
// before the records they show are read, so before every run a silent pass
// over all records lets only those charts collect values. The record
// model's side of it (reading, marking fields, evaluating levels, its
// files) comes through a typed seam; the order of the steps is here.
#include <list>

#include "chart/kz_chart.h"

namespace kz::chart {

// Engine codes the pre-pass answers or looks at.
inline constexpr int kCodeEndOfData = 3075;
inline constexpr int kCodeNoRecordAccess = 3121;

// What the pre-pass asks of the record model and the run. The defaults
// answer as a model without records.
class ChartPassHost {
public:
    virtual ~ChartPassHost() = default;
    virtual void setCollecting(bool /*on*/) {}
    virtual void setPassNumber(int /*pass*/) {}
    // Chart marks on the used fields that charts take as label or sort
    // keys, the header charts' fields marked used, the query fields marked
    // and the used fields settled.
    virtual void markFieldsForPass() {}
    // Record access and the field index array; false ends the pass with 3121.
    virtual bool prepareRecordAccess() { return true; }
    // Group breaks cleared, totals reset, record-read flag cleared, the
    // status window "Charting Pass" shown with its counters reset.
    virtual void startPass() {}
    // The run's components file; 0 or its engine code.
    virtual int openComponents() { return 0; }
    // The next record: 0 when one was delivered, 3075 at the end of data,
    // another code on failure or cancellation.
    virtual int nextRecord() { return kCodeEndOfData; }
    // After a record was delivered: record-read flag set, group break flags
    // cleared (the collection switch is turned on by the pre-pass).
    virtual void recordDelivered() {}
    // After the last record: every level evaluated, the chart values of the
    // levels 8 to 0 accumulated, the chart fields' values passed on once
    // more, the record counted as selected.
    virtual void finishRecords() {}
    // The run files closed (the totals file too when asked), the components
    // file's name emptied when the reading did not end at the end of data.
    virtual void closeRunFiles(bool /*endOfData*/) {}
    // At the end of data: all group breaks set; the group levels 7 to 0 that
    // have a grouping field evaluated, then the page and report levels.
    // 0, a group level's code, or 1 when the page or report level failed.
    virtual int evaluateLevelsAtEnd() { return 0; }
    // Record-read flag cleared, scope rewound, record access ended.
    virtual void endPass() {}
};
ChartPassHost& noChartPassHost();

// HasHeaderCharts: a chart sits in the title or a group header.
bool hasHeaderCharts(const std::list<const CKzChart*>& charts);

// CKzComposite::ChartPrePass: 0, or the code that refuses the run. The pass
// number is 3 and the collection switch off on every way out.
int chartPrePass(ChartPassHost& host, const std::list<const CKzChart*>& charts);

}  // namespace kz::chart
