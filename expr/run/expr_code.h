#pragma once
// Verification of compiled code that comes from outside the compiler (a
// report file, a library entry): before it runs, its instructions must be
// valid, lie inside the block, jump forward to instruction boundaries,
// name fields, tables, functions and parameters that exist, and keep the
// value stack balanced on every path. Code that fails is recompiled from
// its text by the caller, never run.
#include <cstddef>
#include <cstdint>

#include "services/edition.h"

namespace kz::expr {

class UdfList;

// What verifying a code found.
enum CodeCheck : int {
    CodeOk = 0,
    CodeEmpty,           // no bytes, or no end instruction inside the block
    CodeBadOpcode,       // 38 or above 44
    CodeTruncated,       // an instruction runs past the block
    CodeBadText,         // a text constant without its NUL or too long
    CodeBadJump,         // backwards, outside the code, or inside an instruction
    CodeBadField,        // field id outside the field list
    CodeBadTable,        // table number other than 0..99 or 252
    CodeBadFunction,     // unknown built-in, reserved row, or unknown user function
    CodeBadArguments,    // argument count the function cannot take
    CodeBadParameter,    // parameter opcode outside a function body or out of range
    CodeBadKeyword,      // keyword cell of an unknown kind
    CodeStackUnderflow,  // an instruction pops more than is there
    CodeStackMismatch,   // two paths meet with different stack depths
    CodeStackTooDeep,    // more values than the value stack holds
    CodeBadResult,       // the end is reached with other than one value
};

// What a code may name: the fields, the edition's built-ins, the user
// functions and the parameters of the body it belongs to.
struct CodeLimits {
    std::size_t fieldCount = 0;
    Edition edition = Edition::Xbase;
    const UdfList* udfs = nullptr;  // nullptr: no user-function calls allowed
    // Argument count of the user function whose body this is; -1 for
    // top-level code (no parameter opcodes allowed).
    int parameterCount = -1;
};

// Checks length bytes of code. On failure, *where (when given) receives
// the offset of the offending instruction.
int verifyCode(const std::uint8_t* code, std::size_t length, const CodeLimits& limits, std::size_t* where = nullptr);

// Length of top-level code up to and including its first end instruction,
// stepping by the instruction-length table; 0 when no end is found within
// the block or an instruction is invalid.
std::size_t codeLength(const std::uint8_t* code, std::size_t capacity);

}  // namespace kz::expr
