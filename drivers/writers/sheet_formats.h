#pragma once
// What the worksheet writers make of a column: its number format from the
// format code the host gives (0 none, 1 scientific, 2 general, 3 percent,
// 4 fixed, 5 currency, 6 comma, 7 to 11 date styles, 12 to 15 time styles),
// and the serial number of a date and time (days since 1899-12-30, the
// fraction of the day for the time).
#include <string>

#include "drivers/writers/sheet_column.h"

namespace kz::exportw {

// The format text of a column; empty for the general format.
std::string sheetNumberFormat(const SheetColumn& column);

// The serial number of a day of the proleptic Gregorian calendar and a time
// of day in seconds (1900-03-01 and later agree with the worksheet
// programs, whose calendar counts a 29 February 1900).
double sheetSerial(int year, int month, int day, double seconds = 0);

}  // namespace kz::exportw
