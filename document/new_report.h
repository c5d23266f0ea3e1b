#pragma once
// The making of a new report once the caller has asked whether a changed
// report is saved: File > New asks that before it asks for the new
// report's master table, then makes the report here.
#include <string>

#include "document/kz_doc.h"
#include "document/outcome.h"

namespace kz::doc {

// CKzDoc::NewReport without its save question: the open report is dropped
// and the new one made on the master table (empty: none). Failed (message
// shown): no report is open afterwards.
Outcome newReportSaveAsked(CKzDoc& doc, NewReportMode mode, const std::string& masterPath);

}  // namespace kz::doc
