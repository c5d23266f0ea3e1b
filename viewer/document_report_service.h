#pragma once
// The program's report service: opens the run's report in the viewer's one
// report document (a working copy of a report file in the private work
// folder, a library entry, or a text report definition), with the run's
// paths, scope, unused fields and filter applied as it is read, and sets
// its sort, group and printer.
//
// Printing on the PDF pseudo-printer (or any printer printing to a file)
// runs the report through the page driver to a PDF; printing on a queue
// draws its pages on a job the PrinterJobs open; the preview runs it into
// the driver's held pages and shows them in the Previewer. Exports run
// through the export run; an export library's entry through its library's
// run-time entry, and an export the library asks for through the export
// run on a layout of the library's chosen fields.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "document/outcome.h"
#include "export/record_export_pass.h"
#include "platform/drivers/kz_driver_abi.h"
#include "run/job/page_job.h"
#include "services/control_file.h"
#include "viewer/printing_progress.h"
#include "viewer/report_service.h"
#include "viewer/run_status_dialog.h"
#include "xbase/tandem_build.h"

namespace kz {
class CKzDoc;
class CKzExport;
class CExplicitLibraryManager;
namespace doc {
class ExportEntries;
struct ExportRunSettings;
}  // namespace doc
namespace imaging {
class ImageLibrary;
}
}  // namespace kz

namespace kz::viewer {

// Shows a preview job's held pages until the user ends the preview: the
// program's preview window. The default shows nothing and ends at once.
class Previewer {
public:
    virtual ~Previewer() = default;
    virtual run::PreviewEnd show(run::PageOutput& /*out*/, KzPageContext& /*ctx*/, const OutputRequest& /*request*/) {
        return run::PreviewEnd::Closed;
    }
    // A page held while the run goes on (see run::PageJobEvents); the
    // default lets the run go on to its end.
    virtual bool pageHeld(run::PageOutput& /*out*/, KzPageContext& /*ctx*/, const OutputRequest& /*request*/,
                          run::PreviewEnd& /*end*/) {
        return true;
    }
    // The run's final counts line ("Records Read: 12   Selected: 3") of a
    // sorted report, for the preview's status line.
    virtual void runCounts(const std::string& /*text*/) {}
};

// Print jobs on the machine's queues: the program's, over its printers.
// The default opens none.
class PrinterJobs {
public:
    virtual ~PrinterJobs() = default;
    // The device of a job on the queue, open until endJob; null with the
    // reason when the job cannot start.
    virtual KzPaintDevice* startJob(const std::string& /*queue*/, const std::string& /*documentName*/, int /*copies*/,
                                    std::string* error) {
        if (error) *error = "no print system";
        return nullptr;
    }
    // Ends the job: its pages go to the queue when print is true (the run
    // ended well), else nothing of it is printed. False with the reason
    // when the print system refused the pages.
    virtual bool endJob(bool /*print*/, std::string* /*error*/) { return true; }
};

// Makes the specification listing of the open report (run kind 2): its
// lines. The default makes none, and the job then prints an empty page.
class SpecificationLines {
public:
    virtual ~SpecificationLines() = default;
    virtual std::vector<std::string> lines(CKzDoc& /*doc*/) { return {}; }
};

// Asks the report's parameter values before a run: the program's prompt.
// given: the parameters the run's entries set, which are not asked. The
// answer is askParameterValues' (-1 cancelled, 1 a parameter cannot be
// asked, 0 go on); the default asks nothing.
class ParameterPrompter {
public:
    virtual ~ParameterPrompter() = default;
    virtual int ask(CKzDoc& /*doc*/, const std::vector<std::string>& /*given*/) { return 0; }
};

// The query list a run shows before it starts (RI_QUERY "I" or "?"), over
// the report's query as it stands: true when the user left it with OK. The
// default shows nothing, so such a run is cancelled.
class QueryListPrompter {
public:
    virtual ~QueryListPrompter() = default;
    virtual bool show(CKzDoc& /*doc*/) { return false; }
};

class DocumentReportService : public ReportService {
public:
    DocumentReportService(CKzDoc& doc, std::string defaultIndexExt);
    ~DocumentReportService() override;
    DocumentReportService(const DocumentReportService&) = delete;
    DocumentReportService& operator=(const DocumentReportService&) = delete;

    bool isReportLibrary(const std::string& path) override;
    bool isCompoundFile(const std::string& path) override;
    bool isCompoundFileInUse(const std::string& path) override;

    OpenResult openLibraryReport(const std::string& library, const std::string& name, RunValues& run,
                                 std::string* libraryError) override;
    OpenResult openReportFile(const std::string& path, RunValues& run) override;
    OpenResult openScriptReport(const std::string& script, const std::string& masterTable, RunValues& run) override;
    std::vector<std::string> libraryReportNames(const std::string& library) override;
    std::string reportName() override;
    void closeReport() override;
    // A parameter field named by an entry takes its value; the report's
    // expressions read the entries by name (RIPARAM).
    void setRunEntries(const std::vector<ControlEntry>& entries) override;
    void setRunMode(RunMode mode) override { runMode_ = mode; }
    void setBlankReportWithoutRecords(bool on) override;
    int askParameterValues() override;
    void setParameterPrompter(ParameterPrompter* prompter) { prompter_ = prompter; }
    // "I" starts the list from an empty query, "?" from the report's.
    bool showQueryList(bool startEmpty) override;
    void setQueryListPrompter(QueryListPrompter* prompter) { queryPrompter_ = prompter; }

    std::vector<RunKeyField> runKeyFields() override;
    void setSortLevel(int level, int field, bool descending) override;
    void setGroupLevel(int level, int field) override;
    // The check alone, nothing shown (the output refuses with the message).
    int validateTotalsAndQuery() override;
    MasterTableSettings masterTableSettings() override;
    // The build's progress and cancel (none: the viewer's, which shows
    // nothing and never cancels).
    bool buildTandemIndexes() override;
    void setTandemProgress(TandemProgress* progress) { tandemProgress_ = progress; }
    void setTandemOptions(TandemBuildOptions options) { tandem_ = std::move(options); }
    bool applyRunScope(RunValues& run) override;
    void setPaperSize(int code) override { paper_ = code; }
    void setReportPrinter(const std::string& name, const std::string& port) override;
    std::string reportPrinterPort() override;
    std::string reportPrinterName() override;
    std::string reportOutputFile() override;
    void dropStoredPrinter() override;

    OutputEnd preview(const OutputRequest& request, PageEvents& events) override;
    // The listing's lines when the request asks for the listing.
    std::vector<std::string> specificationLines(const OutputRequest& request);
    OutputEnd print(const OutputRequest& request, PageEvents& events) override;
    OutputEnd exportReport(int exportType, bool withDialog, const OutputRequest& request, PageEvents& events) override;
    std::string exportFileOf(int exportType) override;
    OutputEnd runExportEntry(const std::string& name, int mode, const std::string& file) override;
    // An export a library asks for while its entry runs: its chosen fields
    // on a layout of one line into its file, the report's layout put back
    // after. True when the export ran.
    bool runLibraryExport(const doc::ExportRunSettings& settings);

    void setPreviewer(Previewer* previewer) { previewer_ = previewer; }
    // The image library the report's pictures are decoded with, and the
    // routines drivers look its images up with (none: no picture is drawn;
    // no routines: exports write no picture files).
    void setImageLibrary(imaging::ImageLibrary* images, const KzImageFuncs* driverImages = nullptr) {
        images_ = images;
        driverImages_ = driverImages;
    }
    // What draws the report's embedded documents (none: they are not drawn).
    void setEmbeddedItems(drivers::EmbeddedItems* items) { embedded_ = items; }
    // The machine's fonts as the page driver measures them: the run's
    // band lines are measured with them, as the designer's view measures
    // its own (none: a line is a sixth of an inch).
    void setLineFonts(const fonts::FontProvider* fonts) { lineFonts_ = fonts; }
    void setPrinterJobs(PrinterJobs* jobs) { printerJobs_ = jobs; }
    // What makes the specification listing a request for one prints.
    void setSpecificationLines(SpecificationLines* lines) { specification_ = lines; }
    // The "Printing" dialog of print jobs (none: nothing shown).
    void setPrintingProgress(PrintingProgress* progress) { printing_ = progress; }
    // The run status dialog of the run's preparation (the record sort),
    // shown when the request asks for a status window (none: nothing shown).
    void setRunStatus(RunStatusDialog* status) { runStatus_ = status; }
    bool cancelAsked() override;
    // Where the export drivers are loaded from (document_export.cpp).
    void setLibraries(const CExplicitLibraryManager* libraries) { libraries_ = libraries; }
    // How the text data file and word merge exports write numbers and
    // dates ([Export] CSVKeepNumFormats and CSVKeepDateFormats).
    void setDelimitedValueSettings(DelimitedValueSettings settings) { delimited_ = settings; }
    // The export dialog of a run that asks for one (the destination prompt's
    // Export), offering the report's export entries beside the built-in
    // types: false when the user closed it without exporting now (an entry's
    // library may have exported meanwhile). None set: the run exports with
    // the report's stored settings.
    using ExportDialog = std::function<bool(CKzExport&, doc::ExportEntries&)>;
    void setExportDialog(ExportDialog dialog) { exportDialog_ = std::move(dialog); }
    // Where a printed (not previewed) sorted report's final counts line goes:
    // the program's status bar. Without one it is not shown.
    void setCountsLine(std::function<void(const std::string&)> line) { countsLine_ = std::move(line); }

    // What the run handed over for the output (for the report run to take).
    const std::vector<ControlEntry>& runEntries() const { return entries_; }
    int paperSize() const { return paper_; }

private:
    // Reads through the document with the run's changes in its load step.
    template <typename Open>
    // reportFile: the report's own file (ANSI) when it is read from a
    // working copy; empty otherwise.
    OpenResult openWithRun(RunValues& run, const std::string& reportFile, Open open);
    // The load step of openWithRun: the run's changes, then the model.
    Outcome loadWithRun(CKzDoc& d, RunValues& run, const std::string& reportFile);
    OutputEnd notBuilt(const char* what);
    // Before a run of the records: totals, query and sort that the totals
    // pass cannot compute right refuse the run with their message (true).
    bool refusedBeforeRun(const OutputRequest& request);
    void removeWorkingCopy();

    CKzDoc& doc_;
    std::string defaultIndexExt_;
    std::string workingCopy_;
    std::vector<ControlEntry> entries_;
    RunMode runMode_ = RunMode::Interactive;
    ParameterPrompter* prompter_ = nullptr;
    QueryListPrompter* queryPrompter_ = nullptr;
    // The parameters the entries set (their values given to the open report).
    std::vector<std::string> applyParameterEntries();
    int paper_ = 0;
    Previewer* previewer_ = nullptr;
    imaging::ImageLibrary* images_ = nullptr;
    drivers::EmbeddedItems* embedded_ = nullptr;
    const fonts::FontProvider* lineFonts_ = nullptr;
    const KzImageFuncs* driverImages_ = nullptr;
    PrinterJobs* printerJobs_ = nullptr;
    SpecificationLines* specification_ = nullptr;
    PrintingProgress* printing_ = nullptr;
    RunStatusDialog* runStatus_ = nullptr;
    TandemProgress* tandemProgress_ = nullptr;
    const CExplicitLibraryManager* libraries_ = nullptr;
    DelimitedValueSettings delimited_;
    ExportDialog exportDialog_;
    std::function<void(const std::string&)> countsLine_;
    TandemBuildOptions tandem_;
};

}  // namespace kz::viewer
