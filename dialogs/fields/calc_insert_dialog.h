#pragma once
// The expression editor's insert dialogs: Calc Expression ("DCalcIns")
// picks a calculation or a conditional total of the report, User Functions
// ("DUDFIns") a user function, Key Expression ("DGetTag") a tag of an
// index file, so that the editor can insert the chosen expression,
// condition, function body or key expression.
#include <optional>
#include <string>
#include <vector>

#include "dialogs/fields/field_list.h"

class QDialog;
class QWidget;

namespace kz::fields {

// Runs it over the owner: the text to insert after OK, nothing after Cancel.
std::optional<std::string> runCalcInsertDialog(QWidget* owner, CKzComposite& model, const FieldListSettings& settings);
// The same for a user function's body; nothing after Cancel or when no
// function was chosen.
std::optional<std::string> runUdfInsertDialog(QWidget* owner, CKzComposite& model);
// The two forms of "DGetTag": the expression editor's Key Expression, and
// the report reader's question for a saved tag gone from its index ("File
// Open", centred over the owner's window).
enum class TagDialogForm { KeyExpression, FileOpen };

// The tag of an index file (path) among its tags: the chosen tag after OK
// (empty when the tags could not be read: the box is disabled), nothing
// after Cancel.
std::optional<std::string> runGetTagDialog(QWidget* owner, const std::string& path,
                                           const std::vector<std::string>& tags, bool readable,
                                           TagDialogForm form = TagDialogForm::KeyExpression);

}  // namespace kz::fields
