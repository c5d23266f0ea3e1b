// Numbers read as the driver's text.
#include "sql/driver_number.h"

#include <locale.h>
#include <stdlib.h>

#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/codepage/codepage.h"

namespace kz::sql {

bool readsNumberAsText(const qe::ColumnInfo& column) {
    if (codepage::lower(column.typeName).find("money") != std::string::npos) return false;
    switch (qe::kindOfSqlType(column.sqlType)) {
    case qe::ColumnKind::Integer:
    case qe::ColumnKind::SmallInt:
    case qe::ColumnKind::Real:
    case qe::ColumnKind::Double: return true;
    case qe::ColumnKind::Decimal: return column.size <= 40;
    default: return false;
    }
}

namespace {

// Powers of ten, each exact in a double.
constexpr double kPowersOfTen[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                   1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};

// The plain decimal a driver prints for most numbers ("-1234.5"): its
// digits read as a whole number and divided once by a power of ten. With
// at most 15 digits both are exact in a double, so the division's one
// rounding gives the correctly rounded double, the one strtod gives.
// Anything else (more digits, an exponent, a plus sign, blanks): false.
bool plainDecimal(std::string_view text, double& out) {
    const char* p = text.data();
    const char* const end = p + text.size();
    const bool negative = p != end && *p == '-';
    if (negative) ++p;
    std::uint64_t digits = 0;
    int count = 0, fraction = 0;
    bool point = false;
    for (; p != end; ++p) {
        const char c = *p;
        if (c >= '0' && c <= '9') {
            if (++count > 15) return false;  // below 10^15: within 2^53
            digits = digits * 10 + static_cast<unsigned>(c - '0');
            fraction += point ? 1 : 0;
        } else if (c == '.' && !point) {
            point = true;
        } else {
            return false;
        }
    }
    if (count == 0) return false;
    const double whole = static_cast<double>(digits);
    const double value = fraction ? whole / kPowersOfTen[fraction] : whole;
    out = negative ? -value : value;
    return true;
}

}  // namespace

double numberFromDriverText(std::string_view text) {
    double value = 0;
    if (plainDecimal(text, value)) return value;
    const auto read = std::from_chars(text.data(), text.data() + text.size(), value);
    if (read.ec == std::errc() && read.ptr == text.data() + text.size()) return value;
    // Anything else (a sign, blanks, a hexadecimal number, a text that is
    // no number, a value out of range) as the driver's strtod has it, in
    // the "C" locale whatever the program's.
    static const locale_t c = newlocale(LC_ALL_MASK, "C", nullptr);
    const std::string copy(text);
    return c ? strtod_l(copy.c_str(), nullptr, c) : std::strtod(copy.c_str(), nullptr);
}

}  // namespace kz::sql
