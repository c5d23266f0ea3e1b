#pragma once
// The result set: a dBASE table of the records a report selects, with
// every field the report uses, not only the printed ones. The run's copy
// of the layout gains a placement for each needed field no object shows;
// the report's own layout never changes.
#include <vector>

#include "run/layout/run_layout.h"

namespace kz {

class CKzDoc;
class CKzComposite;

// The most fields a result set adds to the layout.
inline constexpr int kResultSetFieldsMax = 100;

// resultSetFieldFilter: whether an export of the type needs the field
// entry. Never a memo. For the result set: a used field, a sort field, the
// link field of a related table, or a field the report's query names; for
// the other types, a used field.
bool resultSetFieldFilter(const CKzDoc& doc, const CKzComposite& model, int exportType, int field);

// PlaceResultSetFields: appends the missing fields (in field-list order, at
// most kResultSetFieldsMax) on the line of the layout's last object, 100
// pixels apart; answers their field indexes. Each field is written once:
// a field some object already shows is not placed again. For the result
// set the fields the report uses are found afresh (a field of the table
// that nothing in the report names is not written).
std::vector<int> PlaceResultSetFields(const CKzDoc& doc, CKzComposite& model, run::RunLayout& layout, int exportType);

}  // namespace kz
