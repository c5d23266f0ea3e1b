#pragma once
// A query line as the query editor leaves it: field, operator, value text
// and connective.
#include <cstdint>
#include <string>
#include <utility>

#include "expr/query/query_lines.h"

namespace kz::expr::test {

inline QueryLine line(int field, std::uint8_t op, std::string text, std::uint8_t connective = 0) {
    QueryLine l;
    l.connective = connective;
    l.fieldId = field;
    l.op = op;
    l.valueText = std::move(text);
    return l;
}

}  // namespace kz::expr::test
