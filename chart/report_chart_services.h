#pragma once
// What a chart's check and series read of an open report: its record
// model's field entries (kind, type, level) and the run layout's band lines.
#include "chart/chart_check.h"
#include "chart/chart_values.h"
#include "run/layout/run_layout.h"

namespace kz {
class CKzComposite;
}

namespace kz::chart {

class ReportChartServices : public ChartReportServices {
public:
    // layout may be null (a report read but not laid out: no band lines).
    ReportChartServices(const CKzComposite& model, const run::RunLayout* layout) : model_(model), layout_(layout) {}

    bool fieldExists(int field) const override;
    bool isNumericField(int field) const override;
    // A total: its reset group plus 1, 0 per page or report; any other
    // entry (a table field, a calculation) counts at the record level.
    int fieldLevel(int field) const override;
    int keyTypeCode(int field) const override;
    // The report's entries are numbered in the file in list order.
    std::optional<int> fieldOfStoredNumber(int number) const override;
    std::optional<BandLineHit> bandLineAt(int y) const override;

private:
    const CKzComposite& model_;
    const run::RunLayout* layout_;
};

}  // namespace kz::chart
