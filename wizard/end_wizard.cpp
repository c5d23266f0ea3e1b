#include "wizard/end_wizard.h"

#include "platform/files/file_ops.h"

namespace kz::wiz {

int EndWizardFiles(const WizardState& state, bool failed) {
    if (!state.scriptPath.empty() && !state.scriptComplete && state.deleteWorkFiles)
        files::removeFile(state.scriptPath);
    if (!state.inputPath.empty() && state.deleteWorkFiles) files::removeFile(state.inputPath);
    if (state.scriptComplete) return kExitScriptWritten;
    return failed ? kExitFailed : kExitNoScript;
}

}  // namespace kz::wiz
