#pragma once
// The viewers' export dialog: the export type list of a run whose
// destination asks for it, without Help and without mail (a viewer never
// mails from it), with the built-in types' option dialogs and the HTML
// sheet.
#include "services/doc_settings.h"

namespace kz {

class CKzExport;

// Runs the list over the run's export settings: true when the export is
// to run now.
bool runViewerExportDialog(CKzExport& x, const DocSettings& settings);

}  // namespace kz
