#pragma once
// Helpers shared by the built-in function routines.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "expr/run/interpreter.h"

namespace kz::expr::detail {

// The interpreter running the current evaluation.
inline Interpreter& in() { return activeInterpreter(); }

// SPACEDOT characters become blanks and trailing blanks are cut, in place;
// answers the new length.
std::size_t prepare(char* text);
// SPACEDOT characters become blanks only; answers the length.
std::size_t replaceDots(char* text);
// Pops a text into buf with its SPACEDOT characters made blanks; answers
// the popped length.
std::size_t popDotted(char* buf);

// Pops the top value by its type (number, text, date-time kind, date, or
// anything else dropped) so that its flags join the pending flags.
void popByType();

// A string-table text.
std::string_view tableText(unsigned id);

// Pops the look-up arguments (tag, index, table, return field) and the key,
// runs the look-up into out and answers whether it found the value.
bool runLookup(std::uint8_t* out, std::size_t cap, bool wantNumber = false);

// Copies at most cap - 1 bytes and a NUL (nothing when cap is 0); answers
// the length.
std::size_t copyText(char* dest, std::size_t cap, std::string_view text);

}  // namespace kz::expr::detail
