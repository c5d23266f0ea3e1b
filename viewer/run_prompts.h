#pragma once
// The viewer's prompts, all captioned with the run's window title
// (RI_WTITLE) or else the report's name: the destination (PRTDEST), the
// value of a user entry of the control source (DRIPARAM), the report's
// scope (DSCOPE) and the test pattern offer (DRUNTEST). Each is a dialog
// procedure over the dialog's controls by id; the dialogs are run by
// template name through the program's dialog runner.
#include <string>

#include "platform/dialogs/dialog_runner.h"
#include "viewer/report_service.h"
#include "viewer/run_values.h"

namespace kz::viewer {

// Control ids.
enum PromptControl : int {
    kIdDestGroup = 104,
    kIdDestScreen = 101,
    kIdDestPrinter = 102,
    kIdDestExport = 103,
    kParamLabel = 100,
    kParamEdit = 101,
    kScopeLowLimit = 203,
    kScopeLowValue = 204,
    kScopeLowEdit = 205,
    kScopeHighLimit = 208,
    kScopeHighValue = 209,
    kScopeHighEdit = 210,
    kScopeHint = 221,
    kTestPrint = 200,
};

// The caption of the prompts.
std::string promptCaption(const RunValues& run, const std::string& reportName);

// PRTDEST: stores the destination of the selected button (Screen -2,
// Export -5, else Printer 0) in the run, even on Cancel; true after OK.
bool promptDestination(RunValues& run, const std::string& caption);
DialogProc destinationDialogProc(RunValues& run, const std::string& caption);

// DRIPARAM: the answer (at most maxLength characters) replaces *answer
// after OK; Cancel leaves it.
bool promptValue(const std::string& caption, const std::string& prompt, std::string* answer, int maxLength);
DialogProc valueDialogProc(const std::string& caption, const std::string& prompt, std::string* answer, int maxLength);

// DSCOPE: after OK the run's scope is "O" with the two texts (years of
// date keys widened to four digits), applied through the report service.
bool promptScope(RunValues& run, ReportService& reports, const std::string& caption);
DialogProc scopeDialogProc(RunValues& run, ReportService& reports, const std::string& caption, bool* accepted);

// DRUNTEST ("Test Pattern"): 1 OK (print a test pattern), 2 Cancel, 200
// Print (go on).
int promptTestPattern();

// The hint of the scope prompt for a key type while a value is asked for.
std::string scopeHint(char keyType, bool descending, const std::string& datePicture);

}  // namespace kz::viewer
