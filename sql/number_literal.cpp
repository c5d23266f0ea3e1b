// A number as SQL text.
#include "sql/number_literal.h"

#include <charconv>

namespace kz::sql {

std::string shortestNumber(double v) {
    // Zero is caught before it is written: "-0" would otherwise need
    // replacing, and GCC's -Wrestrict misreads that replacement.
    if (v == 0) return "0";
    char b[64];
    const auto r = std::to_chars(b, b + sizeof b, v);
    return {b, r.ptr};
}

}  // namespace kz::sql
