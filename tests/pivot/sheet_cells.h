#pragma once
// Worksheet cells as the tests write their rows: a text, or a number with
// its format (General when none is given).
#include "pivot/worksheet_reader.h"

namespace kz::pivot {

inline SheetCell text(const char* t) {
    SheetCell c;
    c.kind = SheetCell::Kind::Text;
    c.text = t;
    return c;
}

inline SheetCell number(double v, const char* format = "") {
    SheetCell c;
    c.kind = SheetCell::Kind::Number;
    c.number = v;
    c.format = format;
    return c;
}

}  // namespace kz::pivot
