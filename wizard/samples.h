#pragma once
// The field table and sample records as the steps use them: field lookups,
// the sample cursor, a field's sample values for the field list, the sort
// preview of a field's distinct values in order, and the alignment and
// kind of a field in the script.
#include <optional>
#include <string>
#include <vector>

#include "wizard/wizard_state.h"

namespace kz::wiz {

// FieldIndexOf: the first field of that exact name; -1 when none.
int FieldIndexOf(const WizardState& state, const std::string& name);
// FieldAlignCode: "0" left, "1" centred, "2" right, "3" word-wrapped; "0"
// for a name that is not a field, empty for an unknown type code.
std::string FieldAlignCode(const WizardState& state, const std::string& name);
// FieldKindWord: "Char", "Num", "Date", "DateTime" or "Time" by type code;
// empty for any other code.
std::string FieldKindWord(int typeCode);
// ColumnOfField: the first column slot whose numeric field is that name;
// nothing when none is (the wizard's fatal "TI error -- impossible").
std::optional<int> ColumnOfField(const WizardState& state, const std::string& name);

// The sample cursor.
bool FirstSample(WizardState& state);
bool NextSample(WizardState& state);
std::string SampleAt(const WizardState& state, int fieldIndex);
std::string SampleOfField(const WizardState& state, const std::string& name);

// The field names in table order.
std::vector<std::string> FieldNames(const WizardState& state);
// The rows a list of that height shows: (height in twips - 30) / 195.
double ListVisibleRows(int heightTwips);
// The non-empty sample values of a field in record order, stopping when
// the count equals visibleRows exactly (an unwhole count takes them all).
// Moves the sample cursor as the walk does.
std::vector<std::string> FieldDataValues(WizardState& state, int fieldIndex, double visibleRows);
// A date in the order of the sample dates, as the designer writes dates:
// "12/16/2026" month first, "16/12/2026" day first, "2026/12/16" year first.
std::string SampleDateText(const WizardState& state, int year, int month, int day);
// FillSortPreview: the field's distinct non-empty sample values in
// ascending order (numbers as numbers, dates as dates, the rest by
// character codes), at most visibleRows of them.
std::vector<std::string> SortPreviewValues(WizardState& state, const std::string& name, int visibleRows);

}  // namespace kz::wiz
