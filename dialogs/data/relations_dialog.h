#pragma once
// The Relations dialog ("DRel"): the report's relations, one line each,
// with the selected one described in words; New and Edit run the Relate
// dialog ("DRelate"), Delete removes a relation after asking, and Group
// orders a scan group ("DScanOrd").
#include "dialogs/fields/calc_editor_dialog.h"

class QWidget;

namespace kz {
class CKzDoc;
class CKzComposite;
}  // namespace kz

namespace kz::data {

// Runs it over the owner until Close: true when a relation changed.
bool runRelationsDialog(QWidget* owner, CKzDoc& doc, CKzComposite& model, const fields::EditorSettings& settings);

}  // namespace kz::data
