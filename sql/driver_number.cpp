// Numbers read as the driver's text.
#include "sql/driver_number.h"

#include <locale.h>
#include <stdlib.h>

#include <charconv>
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

double numberFromDriverText(std::string_view text) {
    double value = 0;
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
