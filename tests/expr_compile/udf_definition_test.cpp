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

    // A rename rewrites the caller's text.
    ASSERT_EQ(defineUdf("LEVY(N_X)", "X * 3", &tax), 0);
    EXPECT_EQ(tax->name, "LEVY");
    EXPECT_EQ(user->exprText.substr(0, 16), "LEVY(AMOUNT) + 1");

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
