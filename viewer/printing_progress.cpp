/*
 * Turns the description of a print or export run into the strings its progress dialog shows, and
 * supplies a shared progress object that does nothing.
 */
#include "viewer/printing_progress.h"

#include "document/doc_strings.h"
#include "platform/strings/message_text.h"

namespace kz::viewer {
namespace {

constexpr int kExportText = 0, kExportRichText = 5, kExportHtml = 8, kExportViewerFile = 9;

// The file-name part of a path: after the last '\', '/' or ':'; "File"
// when there is none.
std::string fileNameOf(const std::string& path) {
    const std::size_t cut = path.find_last_of("\\/:");
    std::string name = cut == std::string::npos ? path : path.substr(cut + 1);
    // A path ending in a separator, such as "C:\out\", leaves an empty name and gets the fallback
    // too.
    return name.empty() ? messageText(kStrFile) : name;
}

}  // namespace

PrintingTexts printingTexts(const PrintingRequest& r) {
    PrintingTexts t;
    t.canCancel = r.canCancel;
    t.caption = "Printing";
    t.heading = "Printing";
    t.recordsLabel = "Records Processed:";
    t.pageLabel = "Current Page:";
    const std::string reportLine = "\"" + (r.reportName.empty() ? messageText(kz::kStrUntitled) : r.reportName) + "\"";
    if (r.exportRun) {
        t.caption = messageText(kStrExportCaption);
        t.heading = messageText(kStrNowExporting);
        t.report = reportLine;
        t.destination = r.exportPath;
        t.destinationShort = fileNameOf(r.exportPath);
        const bool pageStyle = r.exportType == kExportText || r.exportType == kExportRichText ||
                               r.exportType == kExportHtml || r.exportType == kExportViewerFile;
        // Other export types reuse the two count labels: the page line then stands for records
        // exported.
        if (!pageStyle) {
            t.recordsLabel = messageText(kStrRecordsRead);
            t.pageLabel = messageText(kStrRecordsExported);
        }
    } else {
        // Looked at only when not exporting; any value but 1 or 2 counts as a report.
        switch (r.runKind) {
        case 1: t.report = messageText(kStrTestPattern); break;
        case 2: t.report = messageText(kStrReportSpecification); break;
        default: t.report = reportLine; break;
        }
        // Device name first, then port, to fill "%s on %s".
        t.destination =
            r.toFile ? messageText(kStrFile)
                     : messageText(kStrPrinterOnPort, {std::string_view(r.printerName), std::string_view(r.portName)});
        t.destinationShort = t.destination;
        // These two kinds carry no counts, so both labels go blank.
        if (r.runKind == 1 || r.runKind == 2) t.recordsLabel.clear(), t.pageLabel.clear();
    }
    // Comes last so the run's title replaces either caption; the heading stays.
    if (!r.windowTitle.empty()) t.caption = r.windowTitle;
    return t;
}

PrintingProgress& noPrintingProgress() {
    // Built on first call; the base class's defaults let open() succeed and cancelled() stay
    // false.
    static PrintingProgress none;
    return none;
}

}  // namespace kz::viewer
