#pragma once
// Compiles expression texts with the real compiler and evaluates them with
// the interpreter, for table-driven tests of the built-in functions.
#include <cstdint>
#include <string>
#include <vector>

#include "code_builder.h"
#include "expr/compile.h"
#include "expr/interpreter.h"
#include "model/composite.h"

namespace kz::expr::test {

struct Evaluated {
    int compileError = 0;
    int verify = 0;  // the verifier's answer for the compiled code
    int rc = 0;
    std::uint32_t flags = 0;
    std::uint32_t type = 0;  // result value-type bits from the compiler
    std::uint8_t dest[600] = {};
    double number() const { return readDouble(dest); }
    std::string text() const { return reinterpret_cast<const char*>(dest); }
    std::int32_t day() const { return readI32(dest); }
    double time() const { return readDouble(dest + 4); }
    bool blank() const { return (flags & kValueBlank) != 0; }
};

class EvalModel {
public:
    EvalModel();
    CKzComposite model;
    Interpreter interp;
    std::vector<std::unique_ptr<std::uint8_t[]>> buffers;

    // A field of table 0 with its own value buffers.
    FieldEntry& addField(const char* name, std::uint32_t type, int width, int decimals = 0);
    Evaluated eval(const std::string& text, int width = 0);
};

}  // namespace kz::expr::test
