#pragma once
// Walking compiled code one instruction at a time.
#include <cstddef>
#include <cstdint>

#include "expr/run/code_format.h"

namespace kz::expr {

// Calls f(ip) for each instruction of a code, within its bytes, up to and
// including OpEnd; f answers false to stop early. A code cut short or
// holding an unknown instruction ends the walk there.
template <class F>
void walkCode(const std::uint8_t* code, std::size_t length, F&& f) {
    std::size_t i = 0;
    while (i < length) {
        const std::uint8_t* ip = code + i;
        if (*ip == OpPushText && i + 5 > length) return;
        std::size_t len = instructionLength(ip);
        if (len == 0 || i + len > length) return;
        if (!f(ip)) return;
        if (*ip == OpEnd) return;
        i += len;
    }
}

}  // namespace kz::expr
