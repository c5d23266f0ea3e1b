#pragma once
// Small helpers shared by the interpreter's source files: reading stored
// dates and field buffers, and finding the cell that ends at a stack point.
#include <cstddef>
#include <cstdint>

#include "expr/run/code_format.h"
#include "model/field_entry.h"

namespace kz::expr::interpreter_detail {

inline std::int32_t readDay(const std::uint8_t* p) { return readI32(p); }

inline void writeI32(std::uint8_t* p, std::int32_t v) { writeU32(p, std::uint32_t(v)); }

inline bool isWhite(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Values of a field entry's buffers.
inline const std::uint8_t* fieldBuffer(const FieldEntry& f, bool previous) {
    if (previous && f.previous) return f.previous;
    return f.value;
}

inline std::uint32_t fieldType(const FieldEntry& f) { return f.fieldFlags & kFieldTypeMask; }

// The size of the cell ending at end, on a stack starting at base; 0 when
// no whole cell lies there.
inline std::size_t cellEndingAt(const std::uint8_t* base, const std::uint8_t* end) {
    std::size_t depth = std::size_t(end - base);
    if (depth < 2) return 0;
    std::size_t size = end[-1] == TagText ? (depth >= 6 ? std::size_t(readU32(end - 6)) + 6 : 0) : cellSize(end);
    return size > depth ? 0 : size;
}

}  // namespace kz::expr::interpreter_detail
