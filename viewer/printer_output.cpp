// What the run asks before printing when the report's printer cannot print
// as it stands: a file for the PDF printer, or the preview where no printer
// is set up at all.
#include "platform/files/path_names.h"
#include "viewer/print_dialog.h"
#include "viewer/viewer_runtime.h"
#include "viewer/viewer_strings.h"

namespace kz::viewer {

void CKzRuntime::takeOfferedPrinter() {
    if (!reports_.reportPrinterName().empty() || !reports_.reportPrinterPort().empty()) return;
    if (const std::optional<PrinterInfo> offered = printers_.defaultPrinter())
        reports_.setReportPrinter(offered->name, offered->port);
}

std::optional<OutputEnd> CKzRuntime::askPrinterOutput(OutputRequest& request, bool offerPreview) {
    // An unattended run never waits on a window: the print fails and says
    // why, as ever. A run a program started through the run-time library
    // asks as one from a control file does when it shows its errors: a
    // person's test run is that, and an unattended caller turns them off.
    if (!request.outputFile.empty() || !run_.displayErrors || !frame_.canAsk()) return std::nullopt;
    const std::string port = reports_.reportPrinterPort();
    if (port == kPdfPrinterPort) {
        if (!reports_.reportOutputFile().empty()) return std::nullopt;
        // The print dialog asks, on the PDF printer with Print to file
        // ticked, as it asks in the designer.
        PrintChoices choices;
        choices.device = reports_.reportPrinterName();
        choices.port = port;
        choices.toFile = true;
        choices.copies = request.copies > 0 ? static_cast<unsigned>(request.copies) : 1;
        choices.firstPage = request.firstPage > 0 ? static_cast<std::uint32_t>(request.firstPage) : 1;
        if (request.lastPage > 0) choices.lastPage = static_cast<std::uint32_t>(request.lastPage);
        int how = kPrintDialogCancelled;
        {
            const BoxesOnly dialogChecks(messages_);
            how = showPrintDialog(PrintDialogKind::Viewer, choices, printers_, nullptr);
        }
        if (how != kPrintDialogPrint) return OutputEnd::Cancelled;
        if (choices.toFile) {
            request.outputFile = files::resolvePath(choices.fileName).string();
        } else {
            reports_.setReportPrinter(choices.device, choices.port);
        }
        request.copies = static_cast<int>(choices.copies);
        request.firstPage = static_cast<int>(choices.firstPage);
        request.lastPage = static_cast<int>(choices.lastPage);
        return std::nullopt;
    }
    // No printer named and none to fall back on: without a default print
    // queue the PDF printer stands in as the default, and it needs a file.
    if (!offerPreview || !reports_.reportPrinterName().empty() || !port.empty()) return std::nullopt;
    const std::optional<PrinterInfo> fallback = printers_.defaultPrinter();
    if (fallback && fallback->port != kPdfPrinterPort) return std::nullopt;
    const std::string text = messageText(kStrNoPrinters) + "\n\n" + messageText(kStrPreviewInstead);
    if (messages_.box(kMsgQuestionYes, text) != kIdYes) return OutputEnd::Cancelled;
    const OutputEnd shown = reports_.preview(request, *this);
    if (shown != OutputEnd::PrintRequested) return shown;
    // The preview's Print Report has still no printer to print on: the run
    // failed, and says so, rather than end as printed with nothing printed.
    messages_.checkPending();
    messages_.errorId(kStrNoPrinters);
    return OutputEnd::Failed;
}

}  // namespace kz::viewer
