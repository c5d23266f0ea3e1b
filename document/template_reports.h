#pragma once
// New reports made from templates: a report of a template library (or a
// report file) opened through File > Open's dialog in its template form,
// then cut loose from where it came from, so that it is saved as a new
// report and the template stays as it was.
#include <string>

#include "document/outcome.h"

namespace kz {
class CKzDoc;
}

namespace kz::doc {

// The folder the template dialog starts in ([Defaults] TemplateDir).
void setTemplateFolder(std::string folder);
const std::string& templateFolder();

// NewFromTemplate: the changed report offered for saving (a refusal ends
// it), then the open dialog in its template form ("Open Template Library",
// template libraries first), then the chosen report becomes an untitled,
// modified new report with no file, no library entry and a fresh summary.
// Declined when nothing was chosen; Failed when it did not open.
Outcome NewFromTemplate(CKzDoc& doc);

}  // namespace kz::doc
