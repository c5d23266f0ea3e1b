#pragma once
// A small record model for the compiler tests: two tables with a few
// fields of every type, and helpers to compile and take code apart.
#include <cstdint>
#include <string>
#include <vector>

#include "expr/run/code_format.h"
#include "expr/compile/compile.h"
#include "expr/run/work_area.h"
#include "model/composite.h"

namespace kz::expr::test {

struct Compiled {
    int error = 0;
    int position = 0;
    std::vector<std::uint8_t> code;
    CompileOutput out;
};

class CompilerModel {
public:
    CompilerModel();

    CKzComposite model;
    // Field indexes of the fixture.
    int name = -1, amount = -1, paid = -1, due = -1, notes = -1, ordName = -1, qty = -1, stamp = -1, clock = -1;

    int addTable(const char* alias, int level, int parent, bool scan = false);
    int addField(const char* name, int table, std::uint32_t type, int width, int decimals = 0);
    // A calculation entry (computed, not yet compiled).
    int addCalculation(const char* name, std::uint32_t type = kFfNumeric);

    Compiled compile(const std::string& text, FieldEntry* entry = nullptr);
    // Defines a calculated field through the definition path; the test
    // fails when the definition is refused.
    FieldEntry* define(const std::string& name, const std::string& text);
};

// The opcodes of a code, in order, up to and including the end opcode.
std::vector<int> opcodes(const std::vector<std::uint8_t>& code);
// The operand word of the call instruction number n (0 the first call).
std::uint32_t callWord(const std::vector<std::uint8_t>& code, int n, int* argc = nullptr);

}  // namespace kz::expr::test
