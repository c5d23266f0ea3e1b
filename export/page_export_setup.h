#pragma once
// What a page-style export (text, rich text, HTML, viewer file) hands its
// driver before the run: the settings made from the report and the export's
// options, and from them the driver's context and start record. Kept apart
// from the run so that what each export type is given can be looked at on
// its own.
#include <vector>

#include "export/page_export.h"

namespace kz {

class CKzExport;

// The settings of the export's run from its report and options; the run's
// top and bottom margins and copies go into rs. A rich-text or HTML export
// of a report whose margins are 0 takes the program's default margins, and
// a pitch of 0 takes the default pitch (10 when that is 0 too): both stay
// in the report afterwards, so that it prints as it exported.
PageExportSettings pageExportSettings(CKzExport& x, run::RunSettings& rs);

// The driver's context and start record of the settings. The context's
// font table is `faces` (kept by the caller for the run); the output file
// and the HTML page objects are the run's to add.
struct PageExportStart {
    KzPageContext context{};
    KzExportPage page{};
};
PageExportStart pageExportStart(const PageExportSettings& s, const std::vector<KzFontFace>& faces);

}  // namespace kz
