#pragma once
// File > Print and File > Print Preview of the designers: the print dialog
// over the report's print settings, then the job through the report service
// the viewers use - a PDF (the PDF pseudo-printer or print to file), a CUPS
// queue, or the preview, whose Print Report prints without the dialog.
// Before every output the report's Tandem indexes are built again, as the
// viewers do before every run; a failed build ends the job.
#include <functional>
#include <string>

#include "xbase/tandem_build.h"

class QWidget;

namespace kz {

class CKzDoc;

// Where a printed sorted report's final counts line goes: the status bar.
using CountsLine = std::function<void(const std::string&)>;

// PrintReport: with the dialog (File > Print) or without (the toolbar's
// Print). Answers whether a job ran to its end.
bool designerPrintReport(CKzDoc& doc, bool showDialog, const TandemBuildOptions& tandem = {},
                         const CountsLine& countsLine = {});
// PreviewReport: the preview of the open report (its Print Report prints).
bool designerPreviewReport(CKzDoc& doc, const TandemBuildOptions& tandem = {}, const CountsLine& countsLine = {});

}  // namespace kz
