#include "app/designer_print.h"

#include <QDialog>

#include "app/app_strings.h"
#include "app/designer_run_lock.h"
#include "app/printing_dialog.h"
#include "app/run_status_window.h"
#include "app/specification_listing.h"
#include "app/viewer_previewer.h"
#include "dialogs/data/tandem_progress_dialog.h"
#include "dialogs/params/parameter_prompt.h"
#include "document/kz_doc.h"
#include "platform/dialogs/message_sink.h"
#include "platform/files/path_names.h"
#include "platform/gdi/embedded_item.h"
#include "platform/gdi/image_store.h"
#include "platform/gdi/qt_font_provider.h"
#include "platform/print/page_setup_properties.h"
#include "platform/strings/message_text.h"
#include "services/file_locations.h"
#include "viewer/document_report_service.h"
#include "viewer/print_dialog.h"

namespace kz {

namespace {

constexpr unsigned kStrOverwriteFile = 181;       // "Overwrite file %s?"
constexpr unsigned kStrPrintToFile = 194;         // "Print To File"
constexpr unsigned kStrNoPrinters = 635;          // "No printers installed or no default printer"
constexpr const char* kDefaultIndexExt = ".NDX";  // the service only opens reports it is given
constexpr unsigned kStrReportCanceled = 1023;     // "Report canceled"

// The report service over the designer's document, with the viewers'
// preview window, printer jobs and "Printing" dialog, the run status dialog
// of the record sort and the Tandem build's progress dialog; the report's
// pictures and embedded documents are drawn as the viewers draw them.
struct DesignerJobs {
    DesignerJobs(CKzDoc& doc, const TandemBuildOptions& tandem)
        : service(doc, kDefaultIndexExt), printing(nullptr, false), status(statusWindow) {
        service.setPreviewer(&previewer);
        service.setPrinterJobs(&previewer);
        service.setPrintingProgress(&printing);
        service.setRunStatus(&status);
        service.setTandemOptions(tandem);
        service.setTandemProgress(&tandemProgress);
        service.setSpecificationLines(&documentSpecification());
        service.setLineFonts(&gdi::installedFontProvider());
        service.setImageLibrary(&gdi::ImageStore::instance(), &gdi::ImageStore::driverFuncs());
        service.setEmbeddedItems(&embeddedItems);
    }
    // The Tandem indexes built again before the output; a failure is told
    // and ends the job.
    bool tandemIndexesBuilt() {
        if (service.buildTandemIndexes()) return true;
        showMessage(kMsgError, messageText(kStrReportCanceled));
        return false;
    }
    gdi::EmbeddedItemCache embeddedItems;  // outlives the service that draws with it
    viewer::DocumentReportService service;
    ViewerPreviewer previewer;
    PrintingDialog printing;
    QtRunStatusWindow statusWindow;
    viewer::RunStatusDialog status;
    TandemProgressDialog tandemProgress;
};

viewer::OutputRequest requestOf(const viewer::PrintChoices& c) {
    viewer::OutputRequest r;
    r.copies = static_cast<int>(c.copies);
    r.firstPage = static_cast<int>(std::min<std::uint32_t>(c.firstPage, 999999999));
    r.lastPage = static_cast<int>(std::min<std::uint32_t>(c.lastPage, 999999999));
    // The dialog's name is ANSI text, the job's the file system's.
    if (c.toFile) r.outputFile = files::resolvePath(c.fileName).string();
    r.statusWindow = true;  // the designer always shows the run's status
    r.testPattern = c.runKind == 1;
    r.specification = c.runKind == 2;
    return r;
}

// Printing to a file that is there asks first; No ends the job. The PDF
// printer writes a file with Print to file unticked too: the one the report
// keeps.
bool fileMayBeWritten(const viewer::PrintChoices& c) {
    const bool toFile = c.toFile || c.port == viewer::kPdfPrinterPort;
    if (!toFile || c.fileName.empty() || !fileStatus(c.fileName)) return true;
    const std::string text = messageText(kStrOverwriteFile, {std::string_view(files::fileNamePart(c.fileName))});
    return showMessageCaptioned(kMsgQuestionNo, text, messageText(kStrPrintToFile)) == kIdYes;
}

// The printer the print dialog offers a report that names none: the
// default queue, else the PDF printer. False, after the message, when
// there is none.
bool offeredPrinter(viewer::PrintChoices& c, viewer::PrinterCatalog& catalog) {
    if (!c.device.empty()) return true;
    const auto fallback = catalog.defaultPrinter();
    if (!fallback) {
        showMessage(kMsgError, messageText(kStrNoPrinters));
        return false;
    }
    c.device = fallback->name;
    c.port = fallback->port;
    return true;
}

// A job with no dialog before it (the preview's Print Report, the Print
// button) prints where the print dialog would: a report that names no
// printer takes the one the dialog offers, and the PDF printer with no file
// to write asks for its name in the dialog. False when the job is not to
// run.
bool printerReady(CKzDoc& doc, viewer::PrintChoices& c) {
    viewer::CupsPrinterCatalog catalog;
    if (!offeredPrinter(c, catalog)) return false;
    if (!doc.content.printer || doc.content.printer->device.empty()) {
        doc::Printer printer = doc.content.printer.value_or(doc::Printer{});
        printer.device = c.device;
        printer.port = c.port;
        doc.content.printer = printer;
    }
    if (c.port != viewer::kPdfPrinterPort || c.toFile || !c.fileName.empty()) return true;
    c.toFile = true;
    bool modified = false;
    print::PageSetupProperties properties;
    const int how = viewer::showPrintDialog(viewer::PrintDialogKind::Designer, c, catalog, &modified, properties);
    if (how != viewer::kPrintDialogPrint) return false;
    viewer::storePrintChoices(c, doc.content, doc.settings);
    doc.modified = true;
    return true;
}

// The test pattern and the listing read no record: no index is built for
// them.
bool printJob(CKzDoc& doc, viewer::PrintChoices c, const TandemBuildOptions& tandem, const CountsLine& countsLine) {
    // A report its run would refuse asks for no printer or file first: its
    // rule is said before anything else.
    if (CKzComposite* model = doc.RecordModel(); model && c.runKind == 0) {
        const EngineError refused = model->ValidateTotalsAndQuery(nullptr, false);
        if (refused != EngineError::Ok) {
            model->ShowRunError(refused);
            return false;
        }
    }
    if (!printerReady(doc, c)) return false;
    if (!fileMayBeWritten(c)) return false;
    const DesignerRunLock lock(doc, DesignerRunLock::Kind::Run);
    DesignerJobs jobs(doc, tandem);
    jobs.service.setCountsLine(countsLine);
    if (c.runKind == 0 && !jobs.tandemIndexesBuilt()) return false;
    return jobs.service.print(requestOf(c), viewer::noPageEvents()) == viewer::OutputEnd::Done;
}

// "Print what" (report, test pattern, specification) is the user's choice
// of the session, not one the report keeps: the dialog opens on the last.
int& lastRunKind() {
    static int kind = 0;
    return kind;
}

// The parameters asked before a run of the records; those that keep their
// design default take it back when the run is over, so that the report
// stays as it was designed.
class AskedParameters {
public:
    explicit AskedParameters(CKzDoc& doc) : prompt_(doc) {}
    ~AskedParameters() { prompt_.restoreDesignDefaults(); }
    AskedParameters(const AskedParameters&) = delete;
    AskedParameters& operator=(const AskedParameters&) = delete;
    // False when the run is not to go on (cancelled, or a validation to edit).
    bool asked() { return params::AskParameterValues(prompt_) == 0; }

private:
    params::ParameterPrompt prompt_;
};

// The preview; Print Report in it prints the job, and Restart Report asks
// the parameters again and previews anew.
bool previewJob(CKzDoc& doc, const viewer::PrintChoices& c, const TandemBuildOptions& tandem,
                AskedParameters& parameters, const CountsLine& countsLine) {
    for (;;) {
        viewer::OutputEnd end = viewer::OutputEnd::Failed;
        {
            const DesignerRunLock lock(doc, DesignerRunLock::Kind::Preview);
            DesignerJobs jobs(doc, tandem);
            if (c.runKind == 0 && !jobs.tandemIndexesBuilt()) return false;
            viewer::OutputRequest r = requestOf(c);
            r.outputFile.clear();
            end = jobs.service.preview(r, viewer::noPageEvents());
        }
        switch (end) {
        case viewer::OutputEnd::PrintRequested: return printJob(doc, c, tandem, countsLine);
        case viewer::OutputEnd::Done: return true;
        case viewer::OutputEnd::Restart:
            if (c.runKind == 0 && !parameters.asked()) return false;
            continue;
        default: return false;
        }
    }
}

}  // namespace

bool designerPrintReport(CKzDoc& doc, bool showDialog, const TandemBuildOptions& tandem, const CountsLine& countsLine) {
    if (!doc.reportOpen || !doc.RecordModel()) return false;
    viewer::CupsPrinterCatalog catalog;
    viewer::PrintChoices choices = viewer::printChoicesOf(doc.content, doc.settings);
    if (!offeredPrinter(choices, catalog)) return false;
    int how = viewer::kPrintDialogPrint;
    if (showDialog) {
        // The dialog opens on the last "Print what".
        choices.runKind = lastRunKind();
        bool modified = false;
        print::PageSetupProperties properties;
        how = viewer::showPrintDialog(viewer::PrintDialogKind::Designer, choices, catalog, &modified, properties);
        if (modified || how != viewer::kPrintDialogCancelled) lastRunKind() = choices.runKind;
        if (modified || how != viewer::kPrintDialogCancelled)
            viewer::storePrintChoices(choices, doc.content, doc.settings);
        if (modified) doc.modified = true;
    }
    if (how != viewer::kPrintDialogPreview && how != viewer::kPrintDialogPrint) return false;
    AskedParameters parameters(doc);
    if (choices.runKind == 0 && !parameters.asked()) return false;
    if (how == viewer::kPrintDialogPreview) return previewJob(doc, choices, tandem, parameters, countsLine);
    return printJob(doc, choices, tandem, countsLine);
}

bool designerPreviewReport(CKzDoc& doc, const TandemBuildOptions& tandem, const CountsLine& countsLine) {
    if (!doc.reportOpen || !doc.RecordModel()) return false;
    const viewer::PrintChoices choices = viewer::printChoicesOf(doc.content, doc.settings);
    AskedParameters parameters(doc);
    if (choices.runKind == 0 && !parameters.asked()) return false;
    return previewJob(doc, choices, tandem, parameters, countsLine);
}

}  // namespace kz
