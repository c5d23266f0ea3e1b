#pragma once
// The charts of an open report, one list per document: decoded from the
// document's chart records, their stored field numbers resolved against
// the record model; emptied with the document's records.
#include <string>
#include <vector>

#include "chart/chart_record.h"

namespace kz {
class CKzDoc;
}

namespace kz::chart {

struct DocumentCharts {
    std::vector<ChartEntry> entries;
    // Charts whose series lost a field the report no longer has: they must
    // be edited before the report runs (message 365 was given once).
    std::vector<bool> needCorrection;
    // The message after the read: text 365 when some chart lost a field,
    // else empty.
    std::string message;
};

// Reads the document's chart records (a record that does not read is
// skipped: the report reader refused such reports already) and resolves
// each chart's series fields.
DocumentCharts loadDocumentCharts(const CKzDoc& doc, const ChartReportServices& report);

// CKzDoc::DeleteAllCharts: the document's chart records and the list go.
void deleteAllCharts(CKzDoc& doc, DocumentCharts& charts);

}  // namespace kz::chart
