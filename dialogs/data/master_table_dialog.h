#pragma once
// The Master Table dialog ("Database"): the master table file and its
// alias, the master index with its tag and key type, and the starting and
// ending scope (a value, a parameter, or the table's beginning or end).
// The record model checks and makes the change at OK.
#include "dialogs/fields/calc_editor_dialog.h"

class QWidget;

namespace kz {
class CKzDoc;
class CKzComposite;
}  // namespace kz

namespace kz::data {

// Runs it over the owner: true after OK (the change made), false after
// Cancel or without template.
bool runMasterTableDialog(QWidget* owner, CKzDoc& doc, CKzComposite& model, const fields::EditorSettings& settings);

}  // namespace kz::data
