#pragma once
// The Calc Expression insert dialog ("DCalcIns"): picks a calculation or a
// conditional total of the report so that the expression editor can insert
// its expression or condition.
#include <optional>
#include <string>

#include "dialogs/fields/field_list.h"

class QDialog;
class QWidget;

namespace kz::fields {

// Runs it over the owner: the text to insert after OK, nothing after Cancel.
std::optional<std::string> runCalcInsertDialog(QWidget* owner, CKzComposite& model, const FieldListSettings& settings);

}  // namespace kz::fields
