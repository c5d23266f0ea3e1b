#pragma once
// The seam between the viewer's run control and the code that opens a
// report and makes its output (the report document, the report run, page
// output and exports). The run decides what to ask for and in which order;
// the service does it. The do-nothing default opens nothing and makes no
// output; DocumentReportService is the program's.
#include <string>
#include <vector>

#include "services/control_file.h"
#include "viewer/run_values.h"

namespace kz::viewer {

// A field of the open report as a run key (RI_SORTn, RI_GROUPn) may name it.
struct RunKeyField {
    std::string alias;  // its table's alias (empty for calculations and totals)
    std::string name;
    bool deleted = false;   // an entry marked deleted is passed over
    bool sortable = true;   // may be a sort field
    bool groupable = true;  // may be a group field
};

enum class OpenResult {
    Opened,
    Failed,        // a message said why
    NotInLibrary,  // the library holds no report of that name
};

// The master table's settings the scope prompt shows.
struct MasterTableSettings {
    bool hasIndex = false;
    char keyType = 0;  // C character, D date, N numeric, A date and time
    bool descending = false;
    std::string lowScope, highScope;  // the stored scope texts
    std::string datePicture;          // the report's date picture, for the hints
};

// What an output step is given.
struct OutputRequest {
    int destination = kDestPrinter;
    std::string outputFile;  // the report's output goes to this file (file mode)
    int copies = 0;
    int firstPage = 0, lastPage = 0;
    bool canCancel = true;       // RI_NOESC off
    bool statusWindow = false;   // RI_STATUS
    std::string windowTitle;     // RI_WTITLE
    WindowValues window;         // the preview window's placement and frame
    bool silent = false;         // the first pass: run silently, pages unlimited
    bool testPattern = false;    // the layout without data (placeholders) in place of the report
    bool specification = false;  // run kind 2: the report's specification listing in place of the report
    // Filled by the report service for the preview: the report's printer
    // (Print Current Page) and name.
    std::string printerName, printerPort, reportName;
};

// How an output step ended.
enum class OutputEnd {
    Done,
    PrintRequested,  // the preview asked for the report to be printed
    Restart,         // the report restarts (run code -4)
    Cancelled,       // the user cancelled the run (run code -3)
    Failed,          // a message said why (run code -2)
};

// The output's page events, for the run status.
class PageEvents {
public:
    virtual ~PageEvents() = default;
    // A page was output; outputPages is the report's own count of output
    // pages (0 while pages before the first page to print are skipped).
    // False: the run must stop (the run status is lost).
    virtual bool pageOutput(int /*outputPages*/) { return true; }
};
PageEvents& noPageEvents();

class ReportService {
public:
    virtual ~ReportService() = default;

    // ---- files
    virtual bool isReportLibrary(const std::string& /*path*/) { return false; }
    virtual bool isCompoundFile(const std::string& /*path*/) { return false; }
    virtual bool isCompoundFileInUse(const std::string& /*path*/) { return false; }

    // ---- opening the run's report (the run values carry the overrides,
    // scope and filter that apply while it is read)
    virtual OpenResult openLibraryReport(const std::string& /*library*/, const std::string& /*name*/,
                                         RunValues& /*run*/, std::string* /*libraryError*/) {
        return OpenResult::Failed;
    }
    virtual OpenResult openReportFile(const std::string& /*path*/, RunValues& /*run*/) { return OpenResult::Failed; }
    // A text report definition on its master table.
    virtual OpenResult openScriptReport(const std::string& /*script*/, const std::string& /*masterTable*/,
                                        RunValues& /*run*/) {
        return OpenResult::Failed;
    }
    // The names of a library's reports, for the user to pick from.
    virtual std::vector<std::string> libraryReportNames(const std::string& /*library*/) { return {}; }
    // The open report's own name.
    virtual std::string reportName() { return {}; }
    // Closes the report and frees what its run used.
    virtual void closeReport() {}
    // The parameter entries: a parameter field takes the value of the entry of its name.
    virtual void setRunEntries(const std::vector<ControlEntry>& /*entries*/) {}
    // The viewer's run mode, which the report's expressions read (KZUNIN).
    virtual void setRunMode(RunMode /*mode*/) {}
    // Whether a report whose selection finds no record prints its title
    // and summary once with blank fields (the viewers' way unless /H).
    virtual void setBlankReportWithoutRecords(bool /*on*/) {}

    // ---- the open report
    virtual std::vector<RunKeyField> runKeyFields() { return {}; }
    // Sort and group levels 0 to 7 (field -1 empties a level).
    virtual void setSortLevel(int /*level*/, int /*field*/, bool /*descending*/) {}
    virtual void setGroupLevel(int /*level*/, int /*field*/) {}
    // Totals and query checked against the sort and groups: 0 or an engine code.
    virtual int validateTotalsAndQuery() { return 0; }
    virtual MasterTableSettings masterTableSettings() { return {}; }
    // The scope texts the scope prompt stored (RI_SCOPE O): false when a
    // value does not suit the key (its message went to the run).
    virtual bool applyRunScope(RunValues& /*run*/) { return true; }
    // The report's parameter values: -1 cancelled, 1 a parameter cannot be asked, 0 asked.
    virtual int askParameterValues() { return 0; }
    // The query list dialog (startEmpty: the query "I"): false when cancelled.
    virtual bool showQueryList(bool /*startEmpty*/) { return false; }
    // The Tandem indexes of related tables: false when they cannot be built.
    virtual bool buildTandemIndexes() { return true; }
    virtual bool needsFullPrePass() { return false; }
    virtual void setPaperSize(int /*code*/) {}
    virtual void setReportPrinter(const std::string& /*name*/, const std::string& /*port*/) {}
    // The report's printer and port (after its own printer was read).
    virtual std::string reportPrinterPort() { return {}; }
    virtual std::string reportPrinterName() { return {}; }
    // The file the report's own print settings print to (empty: none).
    virtual std::string reportOutputFile() { return {}; }
    // The report's own printer is dropped (RI_WPTR names another).
    virtual void dropStoredPrinter() {}

    // ---- output
    virtual OutputEnd preview(const OutputRequest& /*request*/, PageEvents& /*events*/) { return OutputEnd::Failed; }
    virtual OutputEnd print(const OutputRequest& /*request*/, PageEvents& /*events*/) { return OutputEnd::Failed; }
    // An export of a type (0 text ... 9 viewer document), without the
    // export dialog unless withDialog.
    virtual OutputEnd exportReport(int /*exportType*/, bool /*withDialog*/, const OutputRequest& /*request*/,
                                   PageEvents& /*events*/) {
        return OutputEnd::Failed;
    }
    // The output file an export type kept from the report's export settings.
    virtual std::string exportFileOf(int /*exportType*/) { return {}; }
    // The report's export entry of that name through its export library
    // (mode 1 printer, 2 file, 3 display).
    virtual OutputEnd runExportEntry(const std::string& /*name*/, int /*mode*/, const std::string& /*file*/) {
        return OutputEnd::Failed;
    }
    virtual void printTestPattern(const OutputRequest& /*request*/) {}
    // Whether the user pressed Cancel in a dialog of the output under way
    // (the "Printing" or the run status dialog).
    virtual bool cancelAsked() { return false; }
};
ReportService& noReportService();

}  // namespace kz::viewer
