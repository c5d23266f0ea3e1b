/*
 * Builds a column's number format text and turns a date and time into a serial number. The format
 * code decides first; the column's type only fills in or extends what the code left open. A serial
 * is the difference of two day counts with the time added as a fraction.
 */
#include "drivers/writers/sheet_formats.h"

#include <algorithm>

namespace kz::exportw {

namespace {

std::string decimalsOf(int n) {
    n = std::clamp(n, 0, 15);
    return n > 0 ? "." + std::string(static_cast<std::size_t>(n), '0') : "";
}

long daysFromCivil(long y, long m, long d) {
    // January and February count to the year before, so a leap day comes last in its year and the
    // month formula needs no leap test.
    y -= m <= 2;
    const long era = (y >= 0 ? y : y - 399) / 400;
    const long yoe = y - era * 400;
    const long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;  // days since 1970-01-01
}

}  // namespace

std::string sheetNumberFormat(const SheetColumn& c) {
    const std::string dec = decimalsOf(c.decimals);
    std::string date;
    switch (c.formatCode) {
    case 1: return "0" + dec + "E+00";
    case 3: return "0" + dec + "%";
    case 4: return "0" + dec;
    case 5: return "\"$\"#,##0" + dec + ";-\"$\"#,##0" + dec;
    case 6: return "#,##0" + dec;
    case 7: date = "dd-mmm-yy"; break;
    case 8: date = "dd-mmm"; break;
    case 9: date = "mmmm d, yyyy"; break;
    case 10: date = "mmm-yy"; break;
    case 11: date = "mm/dd/yyyy"; break;
    case 12: return "h:mm:ss AM/PM";
    case 13: return "h:mm AM/PM";
    case 14: return "hh:mm";
    case 15: return "hh:mm:ss";
    default: break;
    }
    // The date style is kept and a time added: code 8 gives dd-mmm hh:mm:ss.
    if (c.type == 1) return (date.empty() ? "mm/dd/yyyy" : date) + " hh:mm:ss";
    if (c.type == 'D' && date.empty()) return "mm/dd/yyyy";
    if (c.type == 'T') return "hh:mm:ss";
    return date;
}

// 1900-02-28 is 60 days from the base and gives 59, while 1900-03-01 gives 61; 43200 seconds add
// 0.5.
double sheetSerial(int year, int month, int day, double seconds) {
    long days = daysFromCivil(year, month, day) - daysFromCivil(1899, 12, 30);
    // Readers of the 1900 date system count a 29 February 1900 that never
    // was (serial 60): the days before it are one lower than a plain count.
    if (days < 61) --days;
    return static_cast<double>(days) + seconds / 86400.0;
}

}  // namespace kz::exportw
