#pragma once
// The Auto Total dialog ("DAutoTot"): totals every field selected on the
// layout at once with the chosen kind, reset level and condition, and puts
// the totals on a new band line, each under its field.
#include "dialogs/fields/calc_editor_dialog.h"
#include "dialogs/fields/layout_host.h"

class QWidget;

namespace kz {
class CKzDoc;
}

namespace kz::fields {

// 1 after OK (the totals made and placed), 0 after Cancel, -1 without
// template or selection.
int runAutoTotalDialog(QWidget* owner, CKzDoc& doc, CKzComposite& model, EditorSettings& settings, LayoutHost& layout);

}  // namespace kz::fields
