// The viewers' export run: the report's export of a type, with the run's
// output file, no overwrite question, the write probe of a new target and
// messages to the run status. Whatever goes wrong inside the run ends it as
// failed: the output file made beside the target is removed and the old
// file stays whole.
#include <exception>
#include <filesystem>

#include "chart/report_charts.h"
#include "document/kz_doc.h"
#include "document/export_entries.h"
#include "export/command_export.h"
#include "export/export_strings.h"
#include "export/export_types.h"
#include "export/kz_export.h"
#include "export/library_export_host.h"
#include "model/composite.h"
#include "platform/dialogs/message_sink.h"
#include "platform/strings/message_text.h"
#include "viewer/document_report_service.h"
#include "viewer/printing_progress.h"
#include "viewer/viewer_export_runner.h"
#include "viewer/viewer_strings.h"

namespace kz::viewer {

namespace {

// The pages of a page-style export reach the run status as printed ones
// do, and the "Printing" dialog when the run shows it.
struct ExportPageEvents : run::PageJobEvents {
    explicit ExportPageEvents(PageEvents& e) : events(e) {}
    bool pageEnded(int pages) override { return events.pageOutput(pages); }
    // Pages before the first page to output are made silently.
    void pageNumber(int page) override {
        if (printing && page > 0) printing->pageNumber(static_cast<unsigned long>(page));
    }
    void recordsProcessed(int records) override {
        if (printing && records >= 0) printing->recordsProcessed(static_cast<unsigned long>(records));
    }
    PageEvents& events;
    PrintingProgress* printing = nullptr;
};

// Cancel in the "Printing" dialog stops the export at its next test.
struct ViewerExportHost : LibraryExportHost {
    using LibraryExportHost::LibraryExportHost;
    int checkCancel() override {
        if (printing && printing->cancelled()) return run::kCancelled;
        return LibraryExportHost::checkCancel();
    }
    PrintingProgress* printing = nullptr;
};

}  // namespace

OutputEnd DocumentReportService::exportReport(int exportType, bool withDialog, const OutputRequest& request,
                                              PageEvents& events) {
    CKzExport* x = doc_.Export();
    if (!x || !libraries_) return notBuilt("export");
    if (exportType >= 0) {
        if (!exportTypeFacts(exportType)) return notBuilt("export");
        x->exportType = static_cast<std::uint8_t>(exportType);
    }
    if (!request.outputFile.empty()) x->SetOutputFileName(request.outputFile);
    // The export dialog chooses the type and its options; closed without
    // exporting, the run ends as cancelled, unless an export entry's library
    // exported from it: then the run ends as that export did.
    if (withDialog && exportDialog_) {
        CKzComposite* model = doc_.RecordModel();
        if (!model) return notBuilt("export");
        ViewerExportRunner runner(*this);
        doc::ExportEntries entries(*model, runner);
        entries.loadStored(doc_.content.exportEntries);
        if (!exportDialog_(*x, entries)) {
            if (!entries.WasExportRun()) return OutputEnd::Cancelled;
            return runner.exported ? OutputEnd::Done : OutputEnd::Failed;
        }
    }
    // A viewer file refers to its pictures by name: whoever ships it reads
    // which files go with it from the list beside it (the output's name
    // with "ini" for its extension).
    x->imageListFile.clear();
    x->imageListCount = 0;
    if (x->exportType == 9 && !x->OutputFileName().empty())
        x->imageListFile = std::filesystem::path(x->OutputFileName()).replace_extension("ini").string();
    ViewerExportHost host(doc_, *libraries_, true, driverImages_);
    host.charts = &chart::reportChartsMaker();
    host.pictures = images_;
    host.embedded = embedded_;
    host.delimited = delimited_;
    ExportPageEvents pages(events);
    host.pages = &pages;
    // A run that shows its status shows the "Printing" dialog of the
    // export while it runs.
    struct ClosePrinting {
        PrintingProgress* progress = nullptr;
        ~ClosePrinting() {
            if (progress) progress->close();
        }
    } closePrinting;
    if (printing_ && request.statusWindow && !request.silent) {
        PrintingRequest shown;
        shown.reportName = doc_.reportName;
        shown.exportRun = true;
        shown.exportType = x->exportType;
        shown.exportPath = x->OutputFileName();
        shown.canCancel = request.canCancel;
        shown.windowTitle = request.windowTitle;
        if (printing_->open(printingTexts(shown))) {
            closePrinting.progress = printing_;
            host.printing = pages.printing = printing_;
        }
    }
    // The pages asked for (RI_BEGPAGE, RI_ENDPAGE) are those a page-style
    // export writes, as a print prints them; the report's own range is put
    // back afterwards.
    struct KeepPages {
        doc::PageSettings& page;
        std::uint32_t first, last;
        ~KeepPages() {
            page.firstPage = first;
            page.lastPage = last;
        }
    } keepPages{doc_.content.page, doc_.content.page.firstPage, doc_.content.page.lastPage};
    doc_.content.page.firstPage = request.firstPage > 0 ? static_cast<std::uint32_t>(request.firstPage) : 1;
    doc_.content.page.lastPage = request.lastPage > 0 ? static_cast<std::uint32_t>(request.lastPage) : 999999999;
    ExportRunReport report;
    int result = 0;
    try {
        result = DoExport(*x, host, withDialog ? 1 : 0, 1, &report);
    } catch (const std::exception& e) {
        const std::string name = x->OutputFileName();
        showMessage(kMsgError,
                    messageText(kStrErrorWritingExport, {std::string_view(exportFileShown(name))}) + ": " + e.what());
        return OutputEnd::Failed;
    }
    if (report.runState == run::kCancelled) return OutputEnd::Cancelled;
    // A driver that could not write (a full disk) may stop the run without
    // a word of its own: it is said as every output says it.
    if (result != 1 && host.lastMessage == 0 && !report.declined)
        showMessage(kMsgError,
                    messageText(kStrErrorWritingExport, {std::string_view(exportFileShown(x->OutputFileName()))}));
    return result == 1 ? OutputEnd::Done : OutputEnd::Failed;
}

bool DocumentReportService::runLibraryExport(const doc::ExportRunSettings& settings) {
    CKzExport* x = doc_.Export();
    if (!x || !libraries_) return false;
    LibraryExportHost host(doc_, *libraries_, true, driverImages_);
    host.charts = &chart::reportChartsMaker();
    host.pictures = images_;
    host.embedded = embedded_;
    host.delimited = delimited_;
    ExportRunReport report;
    int result = 0;
    try {
        result = RunCommandExport(doc_, *x, host, settings, &report);
    } catch (const std::exception& e) {
        showMessage(kMsgError,
                    messageText(kStrErrorWritingExport, {std::string_view(exportFileShown(settings.outputFile))}) +
                        ": " + e.what());
        return false;
    }
    if (result != 1 && host.lastMessage == 0 && report.runState != run::kCancelled)
        showMessage(kMsgError,
                    messageText(kStrErrorWritingExport, {std::string_view(exportFileShown(settings.outputFile))}));
    return result == 1;
}

}  // namespace kz::viewer
