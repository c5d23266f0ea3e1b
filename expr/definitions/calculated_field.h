#pragma once
// Calculated fields made from a name and an expression text, outside the
// field dialogs: the text report definitions, the report's system fields
// and the report dictionary's calculations.
#include <string_view>

namespace kz {
class CKzComposite;
struct FieldEntry;
}  // namespace kz

namespace kz::expr {

// CreateCalculatedField: compiles the text and appends a calculation entry
// with the name, the text (padded with the compiler's reserve room for
// later renames) and the code. Without a context entry a text that does
// not compile makes nothing (null). With one, names resolve among the
// context entry and the entries after it, and a text that does not
// compile still makes an entry, without code (field flags 0x88). Shows no
// message.
FieldEntry* CreateCalculatedField(CKzComposite& model, std::string_view name, std::string_view text,
                                  FieldEntry* context = nullptr);

}  // namespace kz::expr
