#pragma once
// Wizard start-up: the argument vector (input file, script, master table),
// the designer's run settings and field definitions of the input file, the
// designer's settings file, and the script's leading comment lines.
#include <string>
#include <vector>

#include "wizard/wizard_state.h"

namespace kz::wiz {

// The arguments as the designer passes them: the input file, the script and
// the master table, each possibly followed by ";". Paths keep their case. An
// empty script path becomes appDir + "kzscript.spt"; an input name without a
// folder is looked for in appDir.
void ParseCommandLine(const std::vector<std::string>& args, WizardState& state);

// WriteScriptComment: one leading comment line "; key: value".
void WriteScriptComment(WizardState& state, const std::string& key, const std::string& value);

// NoTableDef: the input file has no "[TableDef]" line; Unreadable: it is
// no regular file, is too large or cannot be opened (the reason names it);
// LineBreakInArguments: an argument holds a line break, which the script's
// lines cannot carry.
enum class InputError { None, NoTableDef, Unreadable, LineBreakInArguments };

// ReadTableDef: the field definitions and up to 20 sample records of the
// input file. NoTableDef when the file has no "[TableDef]" line,
// Unreadable with the reason in *error when it cannot be read.
InputError ReadTableDef(WizardState& state, std::string* error = nullptr);

// What start-up reads besides the arguments.
struct StartupEnvironment {
    std::string appDir;                  // the program's folder, ending with '/'
    std::string decimalSeparator = ".";  // the user's
    std::string designerSettings;        // kzd.ini or kqd.ini as found; empty: the default place
    std::string labelsFile;              // the designer's label stocks (kzlabels.ini as found)
    int screenDpi = 96;  // the screen's pixels per inch, as the designer's layout and window measure them
};

// Start-up from the arguments to the field and sample tables: paths, the
// header comments, edition and title, pitch and page width, the order of
// the sample dates, the work-file setting. An error ends the wizard; an
// unreadable input file is refused before anything else is read, with the
// reason in *error.
InputError StartWizard(WizardState& state, const std::vector<std::string>& args, const StartupEnvironment& env,
                       std::string* error = nullptr);

}  // namespace kz::wiz
