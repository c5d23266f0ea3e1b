#pragma once
// The export settings in the report file: the records of the text, Xbase,
// worksheet, rich text, viewer file, text data file and word merge exports,
// and the HTML options. Each is written only when its type's file name is
// set, and each carries the export type, which reading any of them restores.
#include "document/outcome.h"
#include "document/report_data.h"
#include "services/work_blocks.h"

namespace kz {

class CKzExport;

// Takes the settings of a read report into the export settings and path
// slots. The caller reset them to the new-report defaults first, so a type
// without a record keeps them. Failed: the HTML options' record is damaged.
Outcome loadExportSettings(const doc::ReportContent& content, CKzExport& settings, ReportPaths& paths);

// Puts the settings into the content before a save (replacing what the
// content held of them).
void storeExportSettings(const CKzExport& settings, const ReportPaths& paths, doc::ReportContent& content);

}  // namespace kz
