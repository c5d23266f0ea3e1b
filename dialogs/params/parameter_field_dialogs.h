#pragma once
// Calculations > Parameter Field: the Parameter Fields list ("DParamFld")
// with New, Edit, Copy, Delete, Comment, Move Up and Move Down, and the
// parameter definition dialog ("DEditParam") it opens, whose Format
// "Edit..." opens the parameter picture dialogs and Validation "Edit..."
// the expression editor.
#include "dialogs/fields/calc_editor_dialog.h"
#include "dialogs/fields/layout_host.h"

class QWidget;

namespace kz {
class CKzDoc;
struct FieldEntry;
}  // namespace kz

namespace kz::params {

// Runs the list over the report; true when the report changed. With no
// parameter yet it starts with New, and cancelling that closes the list. A
// parameter dragged out of the list is placed where the layout takes it.
bool runParameterFieldDialog(QWidget* owner, CKzDoc& doc, fields::EditorSettings& editor,
                             fields::LayoutHost& layout = fields::noLayoutHost());

// Runs the definition dialog on a parameter (edited), a copy of one
// (copySource) or a new one (both null): the parameter after OK, null
// after Cancel.
FieldEntry* runEditParameterDialog(QWidget* owner, CKzDoc& doc, fields::EditorSettings& editor, FieldEntry* edited,
                                   const FieldEntry* copySource);

}  // namespace kz::params
