#pragma once
// An export an export library asks the host to run (callback slot 11): the
// report's layout set aside, a layout of one band line holding the fields
// the library chose (in its order) put in its place, the export run without
// a dialog, and afterwards the report's band lines, objects, sort, groups,
// export type, bands and file names put back as they were, whatever way the
// run ended.
#include "document/export_entries.h"
#include "export/export_run.h"

namespace kz {

class CKzDoc;
class CKzExport;

// RunCommandExport: DoExport's answer (1 the export ran, 0 refused,
// cancelled or failed, after its message) for the library's run: its export
// type (0 text, 1 dBASE, 2 worksheet) into its output file. The one line is
// the band the settings choose (the record band when none); group-by fields
// become the sort fields and groups of the run. An exception thrown by the
// run passes on, the report put back first.
int RunCommandExport(CKzDoc& doc, CKzExport& x, ExportRunHost& host, const doc::ExportRunSettings& settings,
                     ExportRunReport* report = nullptr);

}  // namespace kz
