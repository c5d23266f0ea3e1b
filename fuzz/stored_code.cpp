// Fuzz target: the input taken as compiled code read from a report file or
// a library entry. The verifier must refuse what is not sound; code it
// accepts is sized and run like any field's code, and must run safely.
#include <cstdint>
#include <vector>

#include "expr/compile/sizing.h"
#include "expr/run/expr_code.h"
#include "expr/run/interpreter.h"
#include "fuzz/expression_model.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    kz::fuzz::quietMessages();
    static kz::fuzz::ExpressionModel m;
    // A copy of exactly the input's size, so that a read past it is seen.
    const std::vector<std::uint8_t> code(data, data + size);
    kz::expr::CodeLimits limits;
    limits.fieldCount = m.model.fieldCount();
    if (kz::expr::verifyCode(code.data(), code.size(), limits) != kz::expr::CodeOk) return 0;
    kz::expr::codeLength(code.data(), code.size());
    kz::FieldEntry entry;
    entry.fieldFlags = kz::kFfCalculation | kz::kFfUserDefined;
    kz::expr::computeExpressionWidth(m.model, code.data(), code.size(), entry);
    std::uint8_t dest[2048] = {};
    std::uint32_t flags = 0;
    m.interp.evaluate(code.data(), dest, 0, &flags, nullptr);
    return 0;
}
