// An evaluation allocates nothing: every work area is set up with the
// interpreter. The program's allocation functions count while a window is
// open.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

#include "eval_fixture.h"
#include "expr/run/interpreter_model.h"
#include "expr/definitions/udf_compile.h"

namespace {
bool gCounting = false;
int gAllocations = 0;
}  // namespace

void* operator new(std::size_t n) {
    if (gCounting) ++gAllocations;
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
// Every form that reaches operator delete allocates here too, so that the
// pairs match (the no-throw form is the one the library engine uses).
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
    if (gCounting) ++gAllocations;
    return std::malloc(n ? n : 1);
}
void* operator new[](std::size_t n) {
    if (gCounting) ++gAllocations;
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept {
    if (gCounting) ++gAllocations;
    return std::malloc(n ? n : 1);
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

namespace kz::expr {
namespace {

TEST(NoAllocation, EvaluationsAllocateNothing) {
    test::EvalModel m;
    auto& amount = m.addField("AMOUNT", kFfNumeric, 10, 2);
    writeDouble(amount.value, 1234.5);
    auto& name = m.addField("NAME", 0, 20);
    std::strcpy(reinterpret_cast<char*>(name.value), "Smith,John");
    UdfEntry& tax = modelUdfs(m.model).add();
    int pos;
    ASSERT_EQ(compileUdf(m.model, tax, "TAX(N_X)", "X * 16 / 100", pos), 0);
    const char* texts[] = {
        "AMOUNT * 2 + 1",
        "TRIM(NAME) - \"!\" + UPPER(NAME) = \"SMITH*\"",
        "IIF(AMOUNT > 5, CASE(INT(AMOUNT) % 3, 0, \"a\", 1, \"b\", \"c\"), \"d\")",
        "INLIST(AMOUNT, 1, 2, 1234.5)",
        "TRANSFORM(AMOUNT, \"@( $$,$$$.99\") + FLIP(NAME, \",\")",
        "SPELLNUM(AMOUNT) + STR(AMOUNT, 10, 2) + SOUNDEX(NAME)",
        "DTEADD(MONTH, 3, {01/31/2000}) > {01/01/2000}",
        "CDOW({01/07/2024}) + CMONTH({01/07/2024}) + STOC(3725)",
        "TAX(AMOUNT) + TAX(TAX(AMOUNT))",
        "STRREP(NAME, \",\", \"; \") + WORD(NAME, 1, \",\")",
        "DTOC({01/07/2024}) + DTTOC(NOW())",
    };
    // The counter sees allocations at all.
    gAllocations = 0;
    gCounting = true;
    int* volatile probe = new int(1);
    delete probe;
    gCounting = false;
    ASSERT_EQ(gAllocations, 1);
    Interpreter& in = modelInterpreter(m.model);
    // A date picture longer than a short string's inline room.
    in.services().intl.shortDate = "dddd, MMMM dd, yyyy";
    for (const char* text : texts) {
        CompileOutput out;
        ASSERT_EQ(compileExpression(m.model, text, out), 0) << text;
        std::vector<std::uint8_t> code(codeArea(m.model), codeArea(m.model) + out.codeLength);
        std::uint8_t dest[600];
        std::uint32_t flags;
        evaluateCode(m.model, code.data(), dest, 0, &flags, nullptr);  // first use sets up
        gAllocations = 0;
        gCounting = true;
        int rc = in.evaluate(code.data(), dest, 0, &flags, nullptr);
        gCounting = false;
        EXPECT_EQ(rc, 0) << text;
        EXPECT_EQ(gAllocations, 0) << text;
    }
}

}  // namespace
}  // namespace kz::expr
