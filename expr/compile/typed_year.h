#pragma once
// The century of a year typed with one or two digits, as typed dates take
// it (date literals widened in the editors, scope dates, the query
// editor's year lists).

namespace kz::expr {

// The calendar year of a year typed with one or two digits: in the 1900s
// while the current year is before 2000 or force19 is set, else in the
// 2000s.
int widenTypedYear(int twoDigitYear, int currentYear, bool force19);

}  // namespace kz::expr
