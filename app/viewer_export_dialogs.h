#pragma once
// The viewers' export dialog: the export type list of a run whose
// destination asks for it, without Help and without mail (a viewer never
// mails from it), with the built-in types' option dialogs, the HTML sheet
// and the export entries, whose libraries show their own dialogs.
#include "services/doc_settings.h"

namespace kz {

class CKzExport;
namespace doc {
class ExportEntries;
}

// Runs the list over the run's export settings and the report's export
// entries (those the settings file lists are added): true when the export
// is to run now.
bool runViewerExportDialog(CKzExport& x, const DocSettings& settings, doc::ExportEntries& entries);

}  // namespace kz
