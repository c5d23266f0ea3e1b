#pragma once
// The interpreter's value cells as they sit on its stack: fixed 16-byte
// records typed by the tags of expr/run/code_format.h, so that a push or a
// pop is one store or load and the cell below the top is one step away.
// Texts do not live in the cell: a text cell points at its bytes (a NUL
// follows them), which lie in the interpreter's text area or, for a text
// constant, in the compiled code itself.
#include <cstddef>
#include <cstdint>

#include "expr/run/code_format.h"

namespace kz {
struct FieldEntry;
}

namespace kz::expr {

struct Cell {
    union {
        double number;      // TagNumber; the time of TagTime and TagDateTime
        const char* text;   // TagText: i bytes, then a NUL
        FieldEntry* field;  // TagField, TagPreviousField: the entry (i its id)
    };
    // The day of TagDate and TagDateTime, the length of a text, the id of a
    // field, the number of a table, the code of a keyword.
    std::int32_t i;
    std::uint8_t flag;  // the value flags (kValueBlank ...) stamped at the push
    std::uint8_t tag;   // ValueTag
};
static_assert(sizeof(Cell) == 16, "a cell is two words");

// A cell copied off the stack with its text, for the built-ins that take a
// value aside while the stack changes under it (INLIST, CASE).
struct CellCopy {
    static constexpr std::size_t kTextBytes = 513;
    Cell cell{};
    bool valid = false;
    char text[kTextBytes]{};
};

}  // namespace kz::expr
