#pragma once
// The user-defined functions of every report come from the two function
// libraries of the shared folder (the user's, read and written by the
// designer, and the system's, only read). They are loaded at start-up and
// loaded again when a report is made or opened, whenever the user library
// changed since.
#include <filesystem>
#include <memory>
#include <string>

#include "expr/definitions/function_library.h"
#include "expr/definitions/function_library_file.h"
#include "services/edition.h"
#include "services/library_engine.h"

namespace kz {
class CKzComposite;
}

namespace kz::doc {

class FunctionLibraries {
public:
    explicit FunctionLibraries(LibraryEngine& engine) : engine_(engine) {}

    // The folder that holds the libraries (empty: no libraries) and the
    // edition that names them.
    void setFolder(const std::filesystem::path& folder, Edition edition);
    bool hasFolder() const { return user_ != nullptr; }

    // Loads the functions again when the user library changed since the
    // last load: UdfLibOk, or the library code of a failure with its
    // message in *message.
    expr::UdfLibraryCode refresh(CKzComposite& model, std::string* message);

    // What the function dialogs change the user library through.
    expr::UdfLibraryManager& manager() { return manager_; }
    expr::FunctionLibrary* userLibrary() { return user_.get(); }

private:
    LibraryEngine& engine_;
    std::unique_ptr<expr::FileFunctionLibrary> user_, system_;
    expr::UdfLibraryManager manager_;
};

}  // namespace kz::doc
