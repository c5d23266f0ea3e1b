#pragma once
// Numbers read as the driver's text. The drivers keep a value as text and
// turn it into a double with strtod when a double is bound; binding the
// text and reading it here gives the same double without the driver's
// locale look-up and conversion on every value.
#include <cstddef>
#include <string_view>

#include "platform/qelib/odbc_layer.h"

namespace kz::sql {

// The bytes of a number's text cell, closing NUL included: room for any
// integer, a double's text and a decimal of up to 40 digits.
inline constexpr std::size_t kNumberTextBytes = 64;

// Whether a column of this description is read as text for a number
// field: integers, floating types and decimals of at most 40 digits. A
// currency type's text carries its symbol and separators, which the
// driver's own conversion strips: it is read as a double as before.
bool readsNumberAsText(const qe::ColumnInfo& column);

// The double of a driver's number text, as strtod reads it in the "C"
// locale (its longest leading number; 0 when there is none).
double numberFromDriverText(std::string_view text);

}  // namespace kz::sql
