#pragma once
// The application object: it exists before anything else, holds the
// program's texts and folders, the command-line table and the companion-file
// manager, and runs start-up in its fixed order; the main frame's destroy
// handler ends it.
#include <cfloat>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "services/command_line.h"
#include "services/doc_settings.h"
#include "services/edition.h"
#include "services/library_manager.h"
#include "services/versioned_library.h"
#include "document/outcome.h"

class CMainFrame;
class CKzDoc;

class CKzApp {
public:
    // programFolder: the folder of the program (the running program's when
    // empty); the companion libraries are in programFolder/../lib/kzreport.
    explicit CKzApp(kz::ProgramKind kind, std::string programFolder = {});
    ~CKzApp();
    CKzApp(const CKzApp&) = delete;
    CKzApp& operator=(const CKzApp&) = delete;

    static CKzApp* instance();

    // Start-up: settings, output driver, command line (args are argv[1..]),
    // folders, splash phase. False: the program ends (the failing step has
    // shown its message); the frame has then been destroyed in order.
    bool InitInstance(const std::vector<std::string>& args, int showCommand = 1);
    bool StartUp(const std::string& commandLine, int showCommand);
    // Runs the message loop until the main frame is gone; the exit code.
    int Run();

    // Command line.
    bool ParseCommandLine(const std::string& text, bool& fileNamed);
    // Shows the string-table text id as an error box.
    void CommandLineError(unsigned id);
    void ResolveLibraryArgument();
    void LoadExtensionLibrary();
    void FreeExtensionLibrary();
    // Opens the report, library entry or new report the command line names:
    // true when a report is open afterwards.
    bool OpenCommandLineReport();
    // A new report on a table (the /T and /I switches): a blank report with
    // the system fields, or an instant report (Failed: message shown).
    kz::Outcome NewReportOnTable(const std::string& table, bool instant);

    kz::ModuleHandle LoadVersionedDll(const std::string& path, int required);
    void RegisterAppPath();
    // The frame's destroy steps that belong to the application: settings
    // written back, blocks freed, the output and PDF drivers and the /D
    // library freed.
    void ShutDown();

    CMainFrame* mainFrame() const { return frame_.get(); }
    // The one report document, created with its companions at start-up.
    CKzDoc* document() const { return doc_.get(); }
    // The report's paths: the document's once it exists.
    kz::ReportPaths& reportPaths();
    const kz::CExplicitLibraryManager& libraryManager() const { return libraryManager_; }
    kz::DocSettings& settings() { return *settings_; }
    int showCommand() const { return showCommand_; }
    void setShowCommand(int cmd) { showCommand_ = cmd; }
    int splashDuration() const { return splashDuration_; }
    bool splashPhase() const { return splashPhase_; }

    // The data of the application object.
    kz::ProgramKind kind;
    std::uint32_t lastFileAttributes = 0;
    int splashEnabled = 1;
    std::string windowTitle;
    std::string aboutMenuText;
    std::string helpMenuText;
    int librarian = 1;
    double highestNumber = DBL_MAX;
    double blankNumber = -DBL_MAX;
    int tableReplacement = 0;
    int colourDisplay = 1;
    std::uint16_t pixelsPerInchX = 96, pixelsPerInchY = 96;
    std::uint8_t weekdayNameWidth = 9, monthNameWidth = 9;
    std::string userName;
    std::string workFolder;  // with a trailing '/', at most 49 characters, or empty
    kz::CommandLineTable commandLine;
    kz::CommandLineOptions commandOptions;
    kz::ModuleHandle extensionLibrary = nullptr;
    int newShell = 1;
    // The output driver (the document keeps the same handle) and whether a
    // report is open.
    kz::ModuleHandle outputDriver = nullptr;
    bool reportOpen = false;
    // Set before InitInstance when no one can answer a box (the screenshot
    // run): messages go to standard error and dialogs are not shown.
    bool unattended = false;

private:
    void BuildWorkFolder();
    bool CreateDocument();
    kz::CExplicitLibraryManager libraryManager_;
    // The settings file's program texts and switches, read once at start-up.
    kz::AppSettings appSettings_;
    std::unique_ptr<kz::DocSettings> settings_;
    std::unique_ptr<CKzDoc> doc_;
    std::unique_ptr<CMainFrame> frame_;
    int showCommand_ = 1;
    int splashDuration_ = 3000;
    bool splashPhase_ = false;
    bool shutDown_ = false;
};

// The programs' main(): builds the application of the given kind and runs
// it. A designer accepts "--screenshot <file.png>" before its switches: it
// shows the main frame, writes a picture of it and shuts down in order.
int kzRunProgram(int argc, char** argv, kz::ProgramKind kind);
