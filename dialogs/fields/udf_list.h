#pragma once
// The User Functions list: its lines ("? " before a function whose text
// did not compile), what the text under it shows, which buttons can act,
// the user library opened for a change, and Delete.
#include <string>
#include <string_view>
#include <vector>

#include "dialogs/fields/calc_prompts.h"

namespace kz {
class CKzComposite;
}

namespace kz::doc {
class FunctionLibraries;
}

namespace kz::expr {
struct UdfEntry;
class UdfList;
}  // namespace kz::expr

namespace kz::fields {

// One line per function in list order: its name, or "? " and its name.
std::vector<std::string> udfLines(const expr::UdfList& udfs);
// The line to select for a function's name: the first that starts with
// it, else the first line (-1 for an empty list).
int udfLineFor(const std::vector<std::string>& lines, std::string_view name);
// The function a line names ("? " skipped); null when none.
expr::UdfEntry* udfOfLine(expr::UdfList& udfs, std::string_view line);
// "declaration = body" with a blank after every comma.
std::string udfDefinitionText(const expr::UdfEntry* udf);
// Functions of the system library are read-only here.
bool udfEditable(const expr::UdfEntry* udf);

// The user library opened for a change while it lives: applied changes of
// functions are written to it, and it is closed (its time remembered) at
// the end. Without a library folder the functions change in memory only.
class UdfLibraryUpdate {
public:
    UdfLibraryUpdate(CKzComposite& model, doc::FunctionLibraries& libraries);
    ~UdfLibraryUpdate();
    UdfLibraryUpdate(const UdfLibraryUpdate&) = delete;
    UdfLibraryUpdate& operator=(const UdfLibraryUpdate&) = delete;
    // Empty when the change may go on, else the library's message.
    const std::string& error() const { return error_; }

private:
    CKzComposite& model_;
    doc::FunctionLibraries& libraries_;
    bool open_ = false;
    std::string error_;
};

enum class UdfDeleteResult { Deleted, Refused, Failed };
// Deletes a function after the user confirmed what depends on it (asked
// only when something does); a function used by a field that links a
// table, or one the library cannot lose, is not deleted.
UdfDeleteResult deleteUdf(CKzComposite& model, expr::UdfEntry& udf, CalcPrompts& prompts);

}  // namespace kz::fields
