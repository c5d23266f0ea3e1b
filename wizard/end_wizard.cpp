#include "wizard/end_wizard.h"

#include <filesystem>
#include <system_error>

#include "platform/files/file_ops.h"

namespace kz::wiz {

namespace {

// The folder the designer made for the two files: it holds both and is
// named as the designer names it. Any other folder is the user's.
bool isHandoverFolder(const std::filesystem::path& folder, const WizardState& state) {
    return !folder.empty() && folder.filename().string().starts_with(kHandoverFolderPrefix) &&
           std::filesystem::path(state.scriptPath).parent_path() == folder;
}

}  // namespace

int EndWizardFiles(const WizardState& state, bool failed) {
    if (!state.scriptPath.empty() && !state.scriptComplete && state.deleteWorkFiles)
        files::removeFile(state.scriptPath);
    if (!state.inputPath.empty() && state.inputRead && state.deleteWorkFiles) {
        files::removeFile(state.inputPath);
        // Removed only when empty: a finished script stays for the designer.
        const std::filesystem::path folder = std::filesystem::path(state.inputPath).parent_path();
        std::error_code ec;
        if (isHandoverFolder(folder, state)) std::filesystem::remove(folder, ec);
    }
    if (state.scriptComplete) return kExitScriptWritten;
    return failed ? kExitFailed : kExitNoScript;
}

}  // namespace kz::wiz
