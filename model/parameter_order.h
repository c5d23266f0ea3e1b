#pragma once
// The prompt order of the report's parameter fields.
namespace kz {

class CKzComposite;

// After fields were purged: the parameter fields of the calculation list
// are ordered by their prompt-order numbers and numbered 0, 1, 2 ... in
// that order.
void renumberParameterOrder(CKzComposite& model);

}  // namespace kz
