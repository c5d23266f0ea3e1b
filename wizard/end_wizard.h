#pragma once
// The wizard's end: which work files it removes, and the exit status
// through which the designer learns whether a finished script waits for it.
#include "wizard/wizard_state.h"

namespace kz::wiz {

// Exit statuses of kzwiz.
inline constexpr int kExitScriptWritten = 0;  // Finish: the script is complete
inline constexpr int kExitNoScript = 1;       // Cancel, or the start page closed
inline constexpr int kExitFailed = 2;         // a fatal error ended the wizard

// The designer hands the input file and the script over in a folder of
// their own, named with this prefix.
inline constexpr const char* kHandoverFolderPrefix = "kzwiz-";

// EndWizard's files: an unfinished script and the input file (once it was
// read as one: a refused input is left as it was) are removed unless the
// designer keeps its work files, and with them the designer's hand-over
// folder when nothing else is left in it. Answers the exit status.
int EndWizardFiles(const WizardState& state, bool failed = false);

}  // namespace kz::wiz
