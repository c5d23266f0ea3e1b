#pragma once
// CKzRuntime: the viewer's run object and run loop. It opens the run status,
// runs one report for every control file, command-file line, control record
// or interactive round the run mode asks for, writes the final status and
// answers the exit status. The report itself is opened and output through
// the report service; the window through the viewer frame.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "services/control_file.h"
#include "viewer/control_work_file.h"
#include "viewer/conversation.h"
#include "viewer/fax_detector.h"
#include "viewer/key_reader.h"
#include "viewer/printer_catalog.h"
#include "viewer/report_service.h"
#include "viewer/run_messages.h"
#include "viewer/run_status.h"
#include "viewer/run_values.h"
#include "viewer/viewer_command_line.h"
#include "viewer/viewer_exit.h"
#include "viewer/viewer_frame.h"

namespace kz::viewer {

// What start-up hands the run loop besides the command line.
struct ViewerEnvironment {
    std::string startupFolder;        // the current folder when the viewer started
    std::string linkFolder;           // the link file's folder (the program's by default)
    std::string libraryFolder;        // the report library folder (LibDir)
    bool commentsOnlyAtStart = true;  // [Special] CommentsOnlyAtStartOfLine
    bool splashEnabled = false;
    bool sqlEdition = false;  // kqdrun: the SQL key set
};

// The seams the run goes through.
struct ViewerServices {
    ReportService* reports = nullptr;
    ViewerFrame* frame = nullptr;
    PrinterCatalog* printers = nullptr;
    FaxProbe* faxProbe = nullptr;
};

// What RunControlRecord gives.
enum class RecordResult {
    Ran,         // the record was read: its report may run
    Stop,        // the loop ends
    PastEnd,     // past the last record
    Unreadable,  // the record cannot be read (a deleted one among them)
    Skip,        // a message came back: on to the next record
};

class CKzRuntime : public PageEvents {
public:
    CKzRuntime(const ViewerCommandLine& commandLine, const ViewerEnvironment& environment,
               const ViewerServices& services);
    ~CKzRuntime() override;
    CKzRuntime(const CKzRuntime&) = delete;
    CKzRuntime& operator=(const CKzRuntime&) = delete;

    // The run loop (CKzApp::RunAll): every report the command line asks
    // for; the exit status of the viewer.
    ExitStatus RunAll();

    // The run of the process while its run loop is on; null outside it.
    static CKzRuntime* current();

    // What start-up met before anyone had said whether errors are shown
    // (the sort-order file's problems, a refused output driver): the first
    // report's run says them as its own messages. refused: nothing can run
    // (no output driver), so they end the viewer in every case.
    void setStartupMessages(std::vector<std::string> messages, bool refused) {
        startupMessages_ = std::move(messages);
        startupRefused_ = refused;
    }
    // Start-up's notices (no errors: the run goes on after them): an
    // information box when the run shows its errors, else a line on
    // standard error; never the run status.
    void setStartupNotices(std::vector<std::string> notices) { startupNotices_ = std::move(notices); }

    RunValues& values() { return run_; }
    RunStatus& status() { return status_; }
    RunMessages& messages() { return messages_; }

    // ---- steps of the run loop
    bool OpenStatusOutput();
    void RunTextControlFiles();
    int RunTextControlFile(int number, const std::string& name);
    RecordResult RunControlRecord(const std::string& table, std::uint32_t number, bool sequential);
    // The SQL viewer's control table: its rows read into the work file,
    // then one report per record.
    void RunSqlControlTable();
    // The next record of the work file, applied: 0 read, -1 none left,
    // else the record was refused.
    int ReadControlWorkRecord(ControlWorkFile& work, int number);
    bool RunNamedReport();
    int RunReportAndCount();
    int RunReport();
    // ---- steps of one report (1 to go on)
    int PrepareRunPrompts();
    int CancelRun();
    int PromptParameterValues();
    int ApplySortKeys();
    int ApplyGroupKeys();
    int CheckWindowPlacement();
    int MatchPrinter(const std::string& printer, const std::string& port);

    // The output's page events.
    bool pageOutput(int outputPages) override;

private:
    KeyContext keyContext();
    OutputRequest outputRequest() const;
    std::string caption() const;
    int openReport(bool* nothingPicked);
    int openScriptDefinition();
    OutputEnd runOutput();
    // Before the report prints on its printer, when someone can answer (the
    // run shows its errors and no program converses with it): the PDF
    // printer without a file asks for one in the print dialog, and no
    // printer at all is said once with the preview offered (offerPreview).
    // Nothing: print with the request (the file may have been filled in);
    // else how the output ended.
    std::optional<OutputEnd> askPrinterOutput(OutputRequest& request, bool offerPreview);
    // A report that names no printer prints on the one the print dialog
    // offers first: the default queue, else the PDF printer.
    void takeOfferedPrinter();
    int applyLevels(bool group);
    void afterSourceRead();
    // Between the pauses of a wait for a table another program locks: the
    // window's events served; true when the user cancelled the run.
    bool serveLockWait();
    // A report that failed or was cancelled without ending the viewer.
    void noteFailure();
    // Start-up's messages, said once with the keys of the run that met them
    // first (RI_DISPERR, the status letter of the moment).
    void sayStartupMessages();

    ViewerCommandLine commandLine_;
    ViewerEnvironment env_;
    ReportService& reports_;
    ViewerFrame& frame_;
    PrinterCatalog& printers_;
    RunValues run_;
    std::unique_ptr<ViewerConversation> conversation_;
    RunStatus status_;
    RunMessages messages_;
    CFaxDetector fax_;
    std::vector<ControlEntry> entries_;  // the current text source's entries
    bool reportRan_ = false;
    std::vector<std::string> startupMessages_;
    std::vector<std::string> startupNotices_;
    bool startupRefused_ = false;
    bool startupSaid_ = false;
    ExitStatus outcome_ = ExitStatus::Ok;
};

}  // namespace kz::viewer
