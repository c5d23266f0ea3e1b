#pragma once
// File > Export of the designers: the export type dialog and the type's
// option dialog, then the export run of the chosen type into its file,
// with the overwrite question and the Tandem indexes built again first.
#include <functional>
#include <string>

#include "dialogs/export/export_type_dialog.h"

namespace kz {

class CKzDoc;
class DocSettings;

// Answers whether an export ran and wrote its file. status: shows a text
// in the main window's status-bar prompt (the fields the dialogs select).
bool designerExportReport(CKzDoc& doc, DocSettings& settings,
                          std::function<void(const std::string&)> status = {});

// The export run alone, with the report's current settings (the option
// dialogs' Export and the type dialog end here).
bool runDesignerExport(CKzDoc& doc, DocSettings& settings);

}  // namespace kz
