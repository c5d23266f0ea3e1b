#pragma once
// What kind of definition a field entry is, in the words the field lists
// and the Calculations dialogs use (the record model keeps them as flag
// bits spread over several words).
#include "model/field_entry.h"

namespace kz::fields {

// A field placed again on the layout: it shares its source's definition
// and is never listed on its own.
inline bool isReferenceCopy(const FieldEntry& e) { return e.isDuplicate(); }
inline bool isCalculated(const FieldEntry& e) { return (e.fieldFlags & kFfCalculation) != 0; }
inline bool isTotal(const FieldEntry& e) { return e.isTotal(); }
// A parameter is a calculated field whose value the user gives at run time.
inline bool isParameter(const FieldEntry& e) { return (e.optionFlags & 0x10) != 0; }
// A calculation that comes from the report dictionary, not from the report.
inline bool isDictionaryCalculation(const FieldEntry& e) { return (e.optionFlags & 0x1) != 0; }
// A field the report names that its table no longer has (kept so that a
// relation through it survives).
inline bool isMissingField(const FieldEntry& e) { return (e.useFlags & 0x100) != 0; }
// A plain calculation of the report (what the Calculated Fields list holds).
inline bool isPlainCalculation(const FieldEntry& e) { return isCalculated(e) && !isParameter(e) && !isTotal(e); }

// "?" marks a definition whose text did not compile: a calculation without
// code, a total whose condition has text but no code.
inline bool lacksCode(const FieldEntry& e) {
    if (isTotal(e)) return !e.totalCondText.empty() && e.totalCondCode.empty();
    return isCalculated(e) && e.code.empty();
}

}  // namespace kz::fields
