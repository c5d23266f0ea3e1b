#pragma once
// The run's plain data made from an open report: the band lines, group
// levels and placed objects the document read from the report file, and
// one run field per field entry of the record model (same index), so that
// ReportRun runs a report opened by the document.
#include <string>

#include "run/layout/run_layout.h"
#include "run/pass/run_fields.h"

namespace kz {
class CKzDoc;
class CKzComposite;
}  // namespace kz

namespace kz::run {

// buildRunLayout: fills layout and fields from the document's working
// tables (band lines, groups, text objects) and the record model's field
// entries (formats, totals and the stored layout of placed entries). False
// with the reason when the report cannot be run (no band line in use).
// Geometry is computed here: it is never stored in report files.
bool buildRunLayout(const CKzDoc& doc, const CKzComposite& model, RunLayout& layout, RunFields& fields,
                    std::string* error = nullptr);

}  // namespace kz::run
