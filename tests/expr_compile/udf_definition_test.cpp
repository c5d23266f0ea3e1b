#include <gtest/gtest.h>

#include "compile_fixture.h"
#include "expr/definition_errors.h"
#include "expr/field_definition.h"
#include "expr/interpreter_model.h"
#include "expr/udf.h"

namespace kz::expr::test {
namespace {

class UdfDefinitionTest : public ::testing::Test {
protected:
    CompilerModel m;

    int defineUdf(const std::string& declaration, const std::string& body, UdfEntry** fn,
                  int* affected = nullptr, bool apply = true)
    {
        FieldDefinitionRequest req;
        req.kind = DefUserFunction;
        req.name = declaration;
        req.expression = body;
        req.function = fn ? *fn : nullptr;
        int count = 0;
        int rc = prepareFieldDefinition(m.model, req, count);
        status = req.status;
        if (affected)
            *affected = count;
        if (rc)
            return rc;
        if (apply)
            applyFieldDefinition(m.model, req);
        else
            cancelFieldDefinition(m.model, req);
        if (fn && apply)
            *fn = req.function;
        return 0;
    }
    FieldEntry* define(const std::string& name, const std::string& text)
    {
        FieldDefinitionRequest req;
        req.name = name;
        req.expression = text;
        int affected = 0;
        EXPECT_EQ(prepareFieldDefinition(m.model, req, affected), 0) << text;
        applyFieldDefinition(m.model, req);
        return req.entry;
    }
    int status = 0;
};

TEST_F(UdfDefinitionTest, DefineUseRedefineRenameAndDelete)
{
    UdfEntry* tax = nullptr;
    ASSERT_EQ(defineUdf("TAX(N_X)", "X * 2", &tax), 0);
    ASSERT_NE(tax, nullptr);
    EXPECT_EQ(tax->resultType, 1);
    FieldEntry* user = define("WITHTAX", "TAX(AMOUNT) + 1");
    EXPECT_FALSE(user->code.empty());

    // A new result type breaks the caller: counted, and cancel keeps all.
    int affected = 0;
    ASSERT_EQ(defineUdf("TAX(N_X)", "STR(X)", &tax, &affected, false), 0);
    EXPECT_EQ(affected, 1);
    EXPECT_EQ(tax->resultType, 1);
    EXPECT_FALSE(user->code.empty());

    // A rename rewrites the callers' texts, other functions' bodies too.
    UdfEntry* outer = nullptr;
    ASSERT_EQ(defineUdf("ZOUT(N_Y)", "TAX(Y) * 2", &outer), 0);
    ASSERT_EQ(defineUdf("LEVY(N_X)", "X * 3", &tax), 0);
    EXPECT_EQ(tax->name, "LEVY");
    EXPECT_EQ(user->exprText.substr(0, 16), "LEVY(AMOUNT) + 1");
    EXPECT_EQ(outer->body.substr(0, 12), "LEVY(Y) * 2 ");

    // A declaration error concerns the name.
    EXPECT_EQ(defineUdf("BAD N_X)", "1", nullptr), kErrNoOpenParen);
    EXPECT_EQ(status, kDefConcernsName);

    // Deleting the function takes its callers with it.
    FieldDefinitionRequest del;
    del.kind = DefUserFunction;
    del.status = kDefStatusDelete;
    del.function = tax;
    ASSERT_EQ(prepareFieldDefinition(m.model, del, affected), 0);
    EXPECT_EQ(affected, 1);
    applyFieldDefinition(m.model, del);
    EXPECT_EQ(modelUdfs(m.model).size(), 0u);
    for (auto& f : m.model.fields)
        EXPECT_NE(f->name, "WITHTAX");
}

}  // namespace
}  // namespace kz::expr::test

namespace kz::expr::test {
namespace {

// A function's body passes its dependencies on: a calculation that calls a
// function reading PREVIOUS(), RECNO() or PAGENO() depends on the same
// things, and a function that calls a look-up carries the look-up mark.
TEST_F(UdfDefinitionTest, FunctionsPassTheirDependenciesToCallers)
{
    struct Case {
        const char* declaration;
        const char* body;
        std::uint32_t bits;  // expected in the function's type word and the caller's flags
        bool lookup;
    } cases[] = {
        {"ZPRV(N_X)", "PREVIOUS(X) + 1", kFfPrevDepend, false},
        {"ZREC(N_X)", "X + RECNO()", kFfRecordNumberDepend, false},
        {"ZPAG(N_X)", "X + PAGENO()", kFfPageDepend, false},
        {"ZLOK(C_X)", "CLOOKUP(X, 'T', 'I', 'F')", 0, true},
        {"ZPLN(N_X)", "X * 2", 0, false},
    };
    for (const auto& c : cases) {
        UdfEntry* fn = nullptr;
        ASSERT_EQ(defineUdf(c.declaration, c.body, &fn), 0) << c.body;
        ASSERT_NE(fn, nullptr);
        const std::uint32_t deps = kFfPrevDepend | kFfTotalDerived | kFfRecordNumberDepend | kFfPageDepend;
        EXPECT_EQ(fn->typeWord & deps, c.bits) << c.declaration;
        EXPECT_EQ((fn->typeWord & 0x1000) != 0, c.lookup) << c.declaration;

        std::string call = fn->name + (c.lookup ? "(ORD->NAME)" : "(AMOUNT)");
        FieldEntry* calc = define(std::string("C_") + fn->name, call);
        ASSERT_NE(calc, nullptr) << call;
        EXPECT_EQ(calc->fieldFlags & deps, c.bits) << call;
        EXPECT_EQ((calc->kindFlags & kKfLookup) != 0, c.lookup) << call;
        if (c.bits & (kFfPageDepend | kFfRecordNumberDepend))
            EXPECT_EQ(calc->tableSlot, kClassAfterTables) << call;
    }
}

// A function whose character result grows or shrinks takes its callers'
// measured lengths along.
TEST_F(UdfDefinitionTest, CharacterCallersAreMeasuredAgain)
{
    auto length = [](const FieldEntry* e) { return e->resultSizeLow + 256 * e->resultSizeHigh; };
    UdfEntry* fn = nullptr;
    ASSERT_EQ(defineUdf("ZPAD(C_X)", "X + '12345'", &fn), 0);
    FieldEntry* calc = define("PADDED", "ZPAD(CUST->NAME)");
    FieldEntry* outer = define("OUTER", "PADDED + 'x'");
    ASSERT_NE(outer, nullptr);
    const int before = length(calc);
    ASSERT_EQ(defineUdf("ZPAD(C_X)", "X + '1'", &fn), 0);
    EXPECT_EQ(length(calc), before - 4);
    EXPECT_EQ(length(outer), before - 3);
}

}  // namespace
}  // namespace kz::expr::test
