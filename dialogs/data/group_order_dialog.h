#pragma once
// The Group Order dialog ("DGroup"): the eight group levels of the report,
// each a grouping field and five options, with Insert, Delete and Reset;
// rows in their levels' colours when band colours are on.
#include "dialogs/fields/calc_editor_dialog.h"

class QWidget;

namespace kz {
class CKzDoc;
class CKzComposite;
}  // namespace kz

namespace kz::data {

// Runs it over the owner: true after OK (the levels written), false after
// Cancel or without template. Opened from the Sort Order dialog, its own
// "&Sort..." is disabled.
bool runGroupOrderDialog(QWidget* owner, CKzDoc& doc, CKzComposite& model, const fields::EditorSettings& settings,
                         bool fromSortOrder = false);

}  // namespace kz::data
