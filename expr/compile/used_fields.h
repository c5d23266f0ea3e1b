#pragma once
// Before a report runs: the used marks spread through compiled code, the
// entries that must be evaluated early, the wide-memo switch, whether an
// entry's inputs are evaluated, and definitions used without code.
#include <cstdint>

namespace kz {
class CKzComposite;
struct FieldEntry;
}  // namespace kz

namespace kz::expr {

class UdfList;
struct UdfEntry;

// Closes the work mark 0x20 over compiled code (plain and previous-value
// references).
void markDependencies(CKzComposite& model);
// One round of propagation; changed is set when an entry became used.
// The report-run preparation calls it until nothing changes.
void propagateUsedFields(CKzComposite& model, bool& changed);
// The wide-memo switch: on when a used non-duplicate memo entry keeps
// previous values.
void checkWideMemoFields(CKzComposite& model);
// Marks the used calculations and totals of one level list.
void markLevelList(CKzComposite& model, FieldEntry* first);
// Whether an entry's inputs are evaluated: true when every field the entry
// reads (plain references) is itself or carries the evaluated mark 0x10,
// and the first field of every table it names does too; true for an entry
// without code.
bool dependenciesMarked(CKzComposite& model, const FieldEntry& entry);
// The first used non-duplicate calculation without code, or total with a
// condition text but no condition code; nullptr when all are ready.
FieldEntry* findUncompiledField(CKzComposite& model);
// The first used user function without code (user functions called by used
// expressions count as used), or nullptr.
const UdfEntry* findUncompiledUdf(CKzComposite& model, const UdfList& udfs);
// The evaluation phase of an entry after propagation (-1 or 1).
int evaluationPhase(CKzComposite& model, int fieldIndex);

}  // namespace kz::expr
