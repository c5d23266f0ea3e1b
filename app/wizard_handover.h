#pragma once
// New > Report Wizard: the designer writes the wizard's input file (the
// master table's fields and sample records) into a private folder of its
// own, starts kzwiz with an argument vector, stays disabled while it runs,
// and when the wizard ends reads the script it wrote into a new report.
// The input file and the script are removed when the hand-over ends
// (the script is kept when SaveWizScript of section Special is 1); a
// wizard that ends without a script leaves no report open.
#include <string>
#include <vector>

#include "document/outcome.h"

namespace kz {

class CKzApp;
class CKzDoc;
class CMainFrame;

// Told once when the wizard has ended, with its exit status.
class WizardWatcher {
public:
    virtual ~WizardWatcher() = default;
    virtual void wizardEnded(int exitCode) = 0;
};

// How the wizard is run: by default as its own program.
class WizardRunner {
public:
    virtual ~WizardRunner() = default;
    // Starts the wizard; the watcher hears of its end later. False with the
    // reason when it cannot be started.
    virtual bool start(const std::string& program, const std::vector<std::string>& args, WizardWatcher& watcher,
                       std::string* error);
    // Ends the wizard it started when that still runs, without telling its
    // watcher (the designer is going).
    virtual void stop();
};

// The Menu actions of the text definition a new report was just read from
// (Print Preview, then Print), posted to the frame; each runs when its
// command is enabled then.
void PostScriptMenuActions(CMainFrame* frame, const CKzDoc& doc);

// The runner in use; null puts the program runner back.
WizardRunner& wizardRunner();
void setWizardRunner(WizardRunner* runner);

// The wizard program, from WizardEXE of section Special or beside the
// designer; IsWizardAvailable: the file is there.
std::string wizardProgram(CKzApp& app);
bool IsWizardAvailable(CKzApp& app);
// Where the wizard program was looked for, for the user who finds Report
// Wizards greyed: the WizardEXE path, or the folders searched.
std::string wizardMissingText(CKzApp& app);

// Starts the hand-over on a master table: Done when the wizard runs (the
// report is built when it ends), Failed with the message shown. The caller
// has offered the changed report for saving.
Outcome StartWizard(CKzApp& app, const std::string& masterTable);

// Whether a hand-over is under way.
bool WizardRunning();

// Ends a hand-over under way because the designer goes: the wizard is
// stopped and the work folder removed; no report is built.
void EndWizardHandover();

}  // namespace kz
