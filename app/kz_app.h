#pragma once
// The application object of the designers and viewers, and the programs'
// main().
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
#include "document/file_locator.h"
#include "document/outcome.h"
#include "app/record_model_setup.h"

namespace kz {

class CMainFrame;
class CKzDoc;
class ListingCatalogueStep;
class MachineOldReportFonts;
class FileDialogs;
class ViewerServiceProvider;
namespace shell {
class LibraryOpenDialog;
}
namespace viewer {
struct ViewerCommandLine;
}

// CKzApp: the application object. It exists before anything else, holds the
// program's texts and folders, the command-line table and the companion-file
// manager, and runs start-up in its fixed order; the main frame's destroy
// handler ends it.
class CKzApp {
public:
    // programFolder: the folder of the program (the running program's when
    // empty); the companion libraries are in programFolder/../lib/kzreport.
    explicit CKzApp(ProgramKind kind, std::string programFolder = {});
    ~CKzApp();
    CKzApp(const CKzApp&) = delete;
    CKzApp& operator=(const CKzApp&) = delete;

    // The application object of the process.
    static CKzApp* instance();

    // Start-up: settings, output driver, command line (args are argv[1..]),
    // folders, splash phase. False: the program ends (the failing step has
    // shown its message); the frame has then been destroyed in order.
    bool InitInstance(const std::vector<std::string>& args, int showCommand = 1);
    // The steps of start-up after the frame and the document exist: the
    // user, settings, output driver, command line, folders and what the
    // command line opens. False: the program ends.
    bool StartUp(const std::string& commandLine, int showCommand);
    // Runs the message loop until the main frame is gone; the exit code.
    int Run();

    // Reads the command line into the command-line table and options
    // (fileNamed: a report or table was named); false after the message of
    // a bad command line.
    bool ParseCommandLine(const std::string& text, bool& fileNamed);
    // Shows the string-table text id as an error box.
    void CommandLineError(unsigned id);
    // The settings' notice about an unusable locale date format, shown once
    // (a message in the designers, the error output in the viewers).
    void TellIntlNotice();
    // The report library named by /L, looked for as given and then in the
    // library folder; the report path slot is cleared when it is in neither.
    void ResolveLibraryArgument();
    // Loads and frees the user library named by /D (its load failure is
    // written to standard error and /D forgotten).
    void LoadExtensionLibrary();
    void FreeExtensionLibrary();
    // Opens the report, library entry or new report the command line names:
    // true when a report is open afterwards.
    bool OpenCommandLineReport();
    // A new report on a table (the /T and /I switches): a blank report with
    // the system fields, or an instant report (Failed: message shown).
    Outcome NewReportOnTable(const std::string& table, bool instant);

    // Loads a companion library that answers its interface version: null
    // (message shown) unless it answers the required one.
    ModuleHandle LoadVersionedDll(const std::string& path, int required);
    // Records the program's path and folder under the user's App Paths key.
    void RegisterAppPath();
    // The frame's destroy steps that belong to the application: settings
    // written back, blocks freed, the output and PDF drivers and the /D
    // library freed.
    void ShutDown();

    // ---- the viewers (viewer_startup.cpp)
    // The viewer's command line, the /AL library and the folder switches;
    // false after the message of a refused command line (the viewer closes).
    bool StartViewer(const std::string& commandLine);
    // The run loop of the viewer, posted at the end of start-up: runs every
    // report the command line asks for and closes the main window with the
    // run's exit status.
    void RunViewer();
    // The process's exit status (the viewer's run sets it).
    int exitStatus = 0;
    // What the viewer's run goes through (the program's own when null).
    ViewerServiceProvider* viewerServices = nullptr;

    // The main window.
    CMainFrame* mainFrame() const { return frame_.get(); }
    // The one report document, created with its companions at start-up.
    CKzDoc* document() const { return doc_.get(); }
    // The report's paths: the document's once it exists.
    ReportPaths& reportPaths();
    const CExplicitLibraryManager& libraryManager() const { return libraryManager_; }
    DocSettings& settings() { return *settings_; }
    int showCommand() const { return showCommand_; }
    void setShowCommand(int cmd) { showCommand_ = cmd; }
    int splashDuration() const { return splashDuration_; }
    bool splashPhase() const { return splashPhase_; }

    // The data of the application object.
    ProgramKind kind;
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
    CommandLineTable commandLine;
    CommandLineOptions commandOptions;
    ModuleHandle extensionLibrary = nullptr;
    int newShell = 1;
    // The output driver (the document keeps the same handle) and whether a
    // report is open.
    ModuleHandle outputDriver = nullptr;
    bool reportOpen = false;
    // Set before InitInstance when no one can answer a box (the screenshot
    // run): messages go to standard error and dialogs are not shown.
    bool unattended = false;
    // The viewer's preview saves a picture of its first page here and
    // closes (kzdrun --screenshot <file.png>).
    std::string previewScreenshot;

private:
    void BuildWorkFolder();
    std::unique_ptr<viewer::ViewerCommandLine> viewerCommandLine_;
    ModuleHandle addOnLibrary_ = nullptr;
    bool viewerRan_ = false;
    // What a viewer's start-up could not say yet: nobody had asked whether
    // errors are shown, nor where the run status goes. Its run says them
    // (startupRefused_: and ends, as it has no output driver).
    std::vector<std::string> startupMessages_;
    bool startupRefused_ = false;
    // Its notices (a missing SQL settings file): no error, said by the run
    // only to someone who is there to read them.
    std::vector<std::string> startupNotices_;
    bool CreateDocument();
    CExplicitLibraryManager libraryManager_;
    // The settings file's program texts and switches, read once at start-up.
    AppSettings appSettings_;
    std::unique_ptr<DocSettings> settings_;
    // The file dialogs installed for the core, and the designers' way of
    // asking for a file a report names that moved (both outlive the document).
    std::unique_ptr<FileDialogs> fileDialogs_;
    std::unique_ptr<doc::DialogFileLocator> fileLocator_;
    // The library dialog of File > Open (designers).
    std::unique_ptr<shell::LibraryOpenDialog> libraryDialog_;
    // The designers' step after a save: rptspec.txt and the catalogue program.
    std::unique_ptr<ListingCatalogueStep> catalogue_;
    // The dictionaries the document's record model reads (they outlive it).
    ModelDictionaries dictionaries_;
    // kzdfif.ini and the installed faces for reports of older revisions.
    std::unique_ptr<MachineOldReportFonts> oldReportFonts_;
    std::unique_ptr<CKzDoc> doc_;
    std::unique_ptr<CMainFrame> frame_;
    int showCommand_ = 1;
    int splashDuration_ = 3000;
    bool splashPhase_ = false;
    bool shutDown_ = false;
};

// The programs' main(): builds the application of the given kind and runs
// it. A designer accepts "--screenshot <file.png>" before its switches: it
// shows the main frame, writes a picture of it and shuts down in order; the
// viewer takes it as the file for a picture of its preview's first page.
int kzRunProgram(int argc, char** argv, ProgramKind kind);
// The same with the viewer's services handed in.
int kzRunProgram(int argc, char** argv, ProgramKind kind, ViewerServiceProvider* viewerServices);

}  // namespace kz
