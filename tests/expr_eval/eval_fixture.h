#pragma once
// Compiles expression texts with the real compiler and evaluates them with
// the interpreter, for table-driven tests of the built-in functions.
#include <cstdint>
#include <string>
#include <vector>

#include "code_builder.h"
#include "expr/compile/compile.h"
#include "expr/run/interpreter.h"
#include "model/composite.h"

namespace kz::expr::test {

// An evaluation's result with what the compiler and verifier said of it.
struct Evaluated : Result {
    int compileError = 0;
    int verify = 0;          // the verifier's answer for the compiled code
    std::uint32_t type = 0;  // result value-type bits from the compiler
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

// Evaluates a text that must compile, pass the verifier and run without
// error (each failure is reported against the text).
Evaluated evalClean(EvalModel& m, const std::string& text, int width = 0);

}  // namespace kz::expr::test
