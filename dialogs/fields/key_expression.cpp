/*
 * Leads from the file question to the key text of one index tag, with the Xbase table layer doing
 * the reading. Each function given a model looks its tables up again through XbaseTables::of, and
 * a null answer there means no index files: the button test says no and the two readers fail
 * without touching the path.
 */
#include "dialogs/fields/key_expression.h"

#include <filesystem>

#include "dialogs/fields/field_strings.h"
#include "model/composite.h"
#include "platform/strings/string_table.h"
#include "xbase/xbase_tables.h"

namespace kz::fields {

bool hasIndexFiles(const CKzComposite& model) { return XbaseTables::of(model) != nullptr; }

FileDialogRequest keyExpressionFileRequest(const std::string& reportPath, const std::string& indexExtension) {
    FileDialogRequest r;
    r.mode = FileDialogRequest::Mode::Open;
    r.title = stringTableString(kStrIndexKeyExpression);
    r.filter = stringTableString(kStrIndexFilter);
    r.defaultExtension = indexExtension;
    if (!reportPath.empty()) r.initialDirectory = std::filesystem::path(reportPath).parent_path().string();
    return r;
}

bool indexTagNames(CKzComposite& model, const std::string& path, std::vector<std::string>& tags) {
    tags.clear();
    XbaseTables* tables = XbaseTables::of(model);
    std::vector<IndexTag> found;
    // The engine lists them last first.
    if (!tables || tables->indexEngine().ListIndexTags(path, found)) return false;
    // Reading from the back turns a found list of C, B, A into A, B, C.
    for (auto t = found.rbegin(); t != found.rend(); ++t) tags.push_back(t->name);
    return true;
}

std::optional<std::string> indexKeyExpression(CKzComposite& model, const std::string& path, const std::string& tag,
                                              std::string* error) {
    XbaseTables* tables = XbaseTables::of(model);
    if (!tables) return std::nullopt;
    std::string key;
    // Only an engine failure writes *error; without tables it keeps its old text. An all-blank key
    // still succeeds, as an empty string.
    if (const EngineError e = tables->GetIndexKeyExpression(key, path, tag); e != EngineError::Ok) {
        if (error) *error = model.GetEngineErrorText(e);
        return std::nullopt;
    }
    while (!key.empty() && key.back() == ' ') key.pop_back();
    return key;
}

}  // namespace kz::fields
