#pragma once
// Smaller services of the record model over its field dictionary: who
// refers to a field, renumbering code after a delete, blank tests, marks
// and the Purge Calculations support, the scope texts.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kz {
class CKzComposite;
struct FieldEntry;
}

namespace kz::expr {

// Whether a code refers to a field (plain or previous-value reference).
bool codeRefersToField(const std::vector<std::uint8_t>& code, int fieldIndex);
bool codeRefersToField(const std::uint8_t* code, std::size_t length, int fieldIndex);

// The first calculation (by its code) or total (by its condition code)
// whose code refers to the field; duplicates and marked entries are
// skipped. nullptr when none.
FieldEntry* findFieldUser(CKzComposite& model, int fieldIndex);

// After entry `deleted` went away: references above it drop by one; a code
// that refers to the deleted field itself is freed (it must be compiled
// again). The deleted entry's own codes are left alone.
void renumberCodeRefs(CKzComposite& model, int deleted, const FieldEntry* deletedEntry = nullptr);

// Blank test by the entry's value type; a character value is cut in place
// to its length without trailing blanks and space-dot characters.
bool valueIsNotBlank(CKzComposite& model, const FieldEntry& entry, std::uint8_t* value);

// Clears the marks 0x10 and 0x20 of every entry.
void clearWorkMarks(CKzComposite& model);

// Purge support: bit 1 an unused calculation, 2 an unused total, 4 an
// unused parameter (duplicates not counted).
int getUnusedKinds(CKzComposite& model);
// Marks every unused definition of the kinds asked with 0x10 and the
// definitions that depend on them; answers the number marked.
int markUnusedForPurge(CKzComposite& model, int kinds);
// Deletes the marked entries (0x10 or 0x20) and clears the marks of the rest.
void purgeAndClearMarks(CKzComposite& model);

// Propagates the change mark 0x10 to every entry whose code refers to a
// marked one (as 0x20), repeatedly.
void markDependentFields(CKzComposite& model);

// Scope texts of the master index (which 0 low, 1 high).
void setScopeText(CKzComposite& model, std::string_view text, int which);
std::string getScopeText(CKzComposite& model, int which);
void freeScopeTexts(CKzComposite& model);

}  // namespace kz::expr
