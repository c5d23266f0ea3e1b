#pragma once
// The prompt order of the report's parameter fields, and what a new value
// of one changes.
namespace kz {

class CKzComposite;
struct FieldEntry;

// After fields were purged: the parameter fields of the calculation list
// are ordered by their prompt-order numbers and numbered 0, 1, 2 ... in
// that order.
void renumberParameterOrder(CKzComposite& model);

// ParameterChangeAffectsSort: whether a new value of the parameter changes
// which records are sorted or in what order, so that the sorted-records
// file must go: a scope set on fields always does; otherwise a field that
// depends on it (through calculations or linked tables) that is a sort
// field, is named by the query or links a table.
bool ParameterChangeAffectsSort(CKzComposite& model, FieldEntry& parameter);

}  // namespace kz
