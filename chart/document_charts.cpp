#include "chart/document_charts.h"

#include "document/kz_doc.h"
#include "services/res_text.h"

namespace kz::chart {

DocumentCharts loadDocumentCharts(const CKzDoc& doc, const ChartReportServices& report) {
    DocumentCharts out;
    for (const doc::ChartObject& c : doc.charts) {
        ChartEntry entry;
        if (readChartRecord(c.record, entry).error != ChartReadError::None) continue;
        // A chart that lost a field when the report was read keeps -1 in
        // its place: it stays marked until it is edited.
        const bool resolved = entry.chart->ResolveSeriesFields(report) && !c.needsCorrection;
        out.needCorrection.push_back(!resolved);
        if (!resolved && out.message.empty()) out.message = loadResText(chartCheckText(ChartCheck::FieldsMissing), 0);
        out.entries.push_back(std::move(entry));
    }
    return out;
}

void deleteAllCharts(CKzDoc& doc, DocumentCharts& charts) {
    doc.charts.clear();
    charts = DocumentCharts{};
}

}  // namespace kz::chart
