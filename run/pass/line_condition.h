#pragma once
// Whether a band line prints for the record at hand: a line with a
// condition field prints when that field's value is set (a logical true, a
// number other than zero, any other value not blank), or, with the invert
// flag, when it is not. The report run and the record-style exports ask
// the same question.
#include "run/layout/run_layout.h"
#include "run/pass/run_fields.h"

namespace kz::run {

// saved: the line shows the saved values (group footers after a break).
bool LineConditionHolds(const RunLayout& layout, const RunFields& fields, int line, bool saved);

}  // namespace kz::run
