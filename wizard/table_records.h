#pragma once
// The master table's record count, which the designer writes into the
// input file where the table's file says it: the wizard sizes the sums it
// writes by it.
#include "wizard/wizard_state.h"

namespace kz::wiz {

// ReadTableRecords: the "Records" key of the input file's [System] section
// into tableRecords; nothing when the key is missing (a data source) or is
// no whole number.
void ReadTableRecords(WizardState& state);

}  // namespace kz::wiz
