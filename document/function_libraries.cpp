/*
 * Keeps the user and system library files together with the manager that loads them: setFolder
 * creates or drops both libraries as a pair, and refresh loads through them.
 */
#include "document/function_libraries.h"

namespace kz::doc {

void FunctionLibraries::setFolder(const std::filesystem::path& folder, Edition edition) {
    manager_ = expr::UdfLibraryManager{};
    if (folder.empty()) {
        user_.reset();
        system_.reset();
        return;
    }
    user_ = std::make_unique<expr::FileFunctionLibrary>(engine_, expr::userUdfLibraryPath(folder, edition));
    system_ = std::make_unique<expr::FileFunctionLibrary>(engine_, expr::systemUdfLibraryPath(folder, edition));
}

expr::UdfLibraryCode FunctionLibraries::refresh(CKzComposite& model, std::string* message) {
    if (!user_) return expr::UdfLibOk;
    const expr::UdfLibraryCode code = manager_.refresh(model, *user_, system_.get());
    // The message is written only on failure; after a success the caller's string is unchanged.
    if (code != expr::UdfLibOk && message) *message = expr::udfLibraryErrorText(code, user_->errorText(), {});
    return code;
}

}  // namespace kz::doc
