#pragma once
// Small helpers shared by the interpreter's source files: reading stored
// dates and field buffers.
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

}  // namespace kz::expr::interpreter_detail
