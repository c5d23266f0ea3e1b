#pragma once
// Whether a calculation can stand for a data field of one table: the field
// viewer and the report dictionary take such a calculation like a field.

namespace kz {
class CKzComposite;
struct FieldEntry;
}  // namespace kz

namespace kz::fields {

// True when the entry has code that reads only data fields of one table
// (or no field at all), and no table, calculation, total or user-function
// argument. The code is walked instruction by instruction from start to
// end, both branches of every IIF included.
bool isSingleTableCalc(const CKzComposite& model, const FieldEntry* entry);

}  // namespace kz::fields
