// Fuzz target: the input compiled as an expression over a small record
// model (fields of every type), its code verified, sized and, when the
// verifier accepts it, evaluated. Code the compiler writes must always pass
// the verifier: a rejection is a fault of the compiler and stops the run.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string_view>
#include <vector>

#include "expr/compile/compile.h"
#include "expr/compile/sizing.h"
#include "expr/run/expr_code.h"
#include "expr/run/interpreter.h"
#include "fuzz/expression_model.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    kz::fuzz::quietMessages();
    static kz::fuzz::ExpressionModel m;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    kz::expr::CompileOutput out;
    kz::FieldEntry entry;
    entry.fieldFlags = kz::kFfCalculation | kz::kFfUserDefined;
    if (kz::expr::compileExpression(m.model, text, out, &entry) != 0) return 0;
    const std::uint8_t* area = kz::expr::codeArea(m.model);
    const std::vector<std::uint8_t> code(area, area + out.codeLength);
    kz::expr::CodeLimits limits;
    limits.fieldCount = m.model.fieldCount();
    if (kz::expr::verifyCode(code.data(), code.size(), limits) != 0) std::abort();
    entry.fieldFlags |= out.typeFlags & kz::kFfTypeMask;
    kz::expr::computeExpressionWidth(m.model, code.data(), code.size(), entry);
    std::uint8_t dest[2048] = {};
    std::uint32_t flags = 0;
    m.interp.evaluate(code.data(), dest, 0, &flags, nullptr);
    return 0;
}
