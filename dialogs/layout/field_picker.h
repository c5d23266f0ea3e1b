#pragma once
// The field picker ("DQSelFld"): a modal list of the report's character,
// memo and time fields, by table, A-Z or by type, from which one field is
// chosen for another purpose (the picture a field names). OK (Enter, a
// double-click) takes a field line only; on a heading it says so.
#include <optional>

#include "dialogs/fields/field_list.h"

class QWidget;

namespace kz {
class CKzComposite;
struct FieldEntry;
}  // namespace kz

namespace kz::layout {

// The fields the picker lists: character, memo and time fields.
bool isPickableField(const FieldEntry& e);

// Runs it over the owner: the chosen field's index after OK, nothing after
// Cancel or without the template.
std::optional<int> runFieldPicker(QWidget* owner, CKzComposite& model, fields::FieldListSettings settings);

}  // namespace kz::layout
