#pragma once
// The Total dialog ("DFldTot"): makes a new total, or edits or copies one,
// from its kind, the field it totals, its reset level, accumulation,
// processing, name and condition; its OK is a TotalDefinition.
#include <string>

#include "dialogs/fields/calc_editor_dialog.h"

class QListWidget;
class QWidget;

namespace kz {
class CKzDoc;
}

namespace kz::fields {

// "%d) %s": a group level (0 to 7) and its grouping field, as the reset
// and accumulation lists show it.
std::string groupLine(const CKzDoc& doc, const CKzComposite& model, int level);

// The Reset list: Grand total, Page total (with pageLine) and the group
// lines, the level's line selected; and its lines in their band colours.
void fillResetList(QListWidget* reset, const CKzDoc& doc, const CKzComposite& model, int level, bool pageLine);
void colourResetLines(QListWidget* reset, bool pageLine, bool preprocessed);

// Runs it over the parent: 1 after OK (made holds the total), 0 after
// Cancel, -1 without template. Edited and copied are both null for a new
// total. A new total starts on the totalled field (the one the user picked
// on the layout) when the template has no source the list offers.
int runTotalDialog(QWidget* parent, CKzDoc& doc, CKzComposite& model, EditorSettings& settings, FieldEntry* edited,
                   const FieldEntry* copied, FieldEntry** made = nullptr, int totalled = -1);

}  // namespace kz::fields
