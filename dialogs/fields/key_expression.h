#pragma once
// The expression editor's Key Expression button: the index file the user
// picks, its tags, and the key expression of the chosen tag, which the
// editor inserts. Only over Xbase tables (the SQL designer has no index
// files).
#include <optional>
#include <string>
#include <vector>

#include "platform/dialogs/file_dialog.h"

namespace kz {
class CKzComposite;
}

namespace kz::fields {

// Whether the record model reads Xbase tables (the button is shown).
bool hasIndexFiles(const CKzComposite& model);

// The file-open question: "Index Key Expression", the index kinds' filter,
// in the report's folder, a bare name getting the default index extension.
FileDialogRequest keyExpressionFileRequest(const std::string& reportPath, const std::string& indexExtension);

// The tags of an index file (empty for a file of one key); false when the
// file cannot be read.
bool indexTagNames(CKzComposite& model, const std::string& path, std::vector<std::string>& tags);

// The key expression of a tag (empty: the file's one key), trailing blanks
// removed; nothing after the engine's message in *error.
std::optional<std::string> indexKeyExpression(CKzComposite& model, const std::string& path, const std::string& tag,
                                              std::string* error);

}  // namespace kz::fields
