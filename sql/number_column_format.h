#pragma once
// The display format a numeric result column starts with, chosen from its
// description before any row is read: the precision and scale of a decimal
// column, the declared scale of a floating one, the general form for a
// floating column without one, for integers the width of their type's
// widest value with its sign.
#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/qelib/odbc_layer.h"

namespace kz::sql {

struct NumberColumnFormat {
    int width = 6;
    int decimals = 0;
    std::uint32_t picture = 12293;  // right-aligned, Fixed
};

// The precision and scale a declared type text gives ("numeric(19,4)",
// "DOUBLE(10, 2)"); nullopt when it gives no scale, or one that does not
// fit its precision.
struct DeclaredScale {
    int precision = 0;
    int scale = 0;
};
std::optional<DeclaredScale> declaredScaleOf(std::string_view typeText);

// Whether a column of this kind holds floating values (their decimals are
// not part of the type unless its declaration gives a scale).
bool isFloatingKind(qe::ColumnKind kind);

// The format of a numeric column of this kind: decimal and money columns
// take their precision and scale (at most 19 digits, 15 decimals); a
// floating column takes the scale its declaration gives (declaredType, the
// catalogue's type text, else the result's own type name) the same way,
// and without one the general form, which prints a value as stored (up to
// fifteen significant digits, trailing zeros dropped) in the width of a
// number written as text; integers take the width of their type's widest
// value with its sign (small integers 6, integers 11, big integers 20).
NumberColumnFormat numberColumnFormat(qe::ColumnKind kind, const qe::ColumnInfo& column,
                                      std::string_view declaredType = {});

}  // namespace kz::sql
