#pragma once
// The expression editor's insert dialogs: Calc Expression ("DCalcIns")
// picks a calculation or a conditional total of the report, User Functions
// ("DUDFIns") a user function, so that the editor can insert the chosen
// expression, condition or function body.
#include <optional>
#include <string>

#include "dialogs/fields/field_list.h"

class QDialog;
class QWidget;

namespace kz::fields {

// Runs it over the owner: the text to insert after OK, nothing after Cancel.
std::optional<std::string> runCalcInsertDialog(QWidget* owner, CKzComposite& model, const FieldListSettings& settings);
// The same for a user function's body; nothing after Cancel or when no
// function was chosen.
std::optional<std::string> runUdfInsertDialog(QWidget* owner, CKzComposite& model);

}  // namespace kz::fields
