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
namespace doc {
class ExportEntries;
}

// The export entries the settings file lists ([Export] Export1, ... up to
// the first missing or empty one: a name, a comma, the library text), added
// to the report's own (an entry of a name already there keeps its library).
void addSettingsExportEntries(doc::ExportEntries& entries, const DocSettings& settings);

// Answers whether an export ran and wrote its file. status: shows a text
// in the main window's status-bar prompt (the fields the dialogs select).
bool designerExportReport(CKzDoc& doc, DocSettings& settings, std::function<void(const std::string&)> status = {});

// The export run alone, with the report's current settings (the option
// dialogs' Export and the type dialog end here).
bool runDesignerExport(CKzDoc& doc, DocSettings& settings);

}  // namespace kz
