#include <gtest/gtest.h>

#include "compile_fixture.h"
#include "expr/definitions/definition_errors.h"
#include "expr/definitions/field_definition.h"
#include "expr/run/interpreter_model.h"
#include "expr/definitions/udf.h"
#include "expr/definitions/udf_compile.h"

namespace kz::expr::test {
namespace {

// The SQL edition: names are qualified with a point, and SQLEXP() hands
// its text to the data source, standing alone in a calculation.
class SqlEditionTest : public ::testing::Test {
protected:
    CompilerModel m;
    // The check hook fills the first two of these on each call and returns the third: 0 accepts
    // the text, another value becomes the compile error.
    std::string checked;
    bool checkedAsCalculation = false;
    int checkAnswer = 0;

    void SetUp() override {
        setCompilerEdition(m.model, Edition::Sql);
        compileState(m.model).sqlExpCheck = [this](std::string_view text, FieldEntry*, bool calc) {
            checked = std::string(text);
            checkedAsCalculation = calc;
            return checkAnswer;
        };
    }
    // The hooks are dropped before the fixture goes, because the check hook holds a pointer to it.
    void TearDown() override {
        compileState(m.model).sqlExpCheck = nullptr;
        compileState(m.model).userSqlStatement = nullptr;
        setCompilerEdition(m.model, Edition::Xbase);
    }
};

TEST_F(SqlEditionTest, SqlExpStandsAloneAndTakesTheDeclaredType) {
    // SQLEXP() takes its result type from the entry it is compiled for, so the calculation is
    // declared numeric here.
    FieldEntry* calc = m.model.GetFieldEntry(m.addCalculation("TOTALX", kFfNumeric));
    compileState(m.model).sqlKind = 1;
    Compiled ok = m.compile("SQLEXP('SUM(a b)')", calc);
    compileState(m.model).sqlKind = 4;
    ASSERT_EQ(ok.error, 0);
    EXPECT_EQ(checked, "SUM(a b)");  // hard blanks back to blanks
    EXPECT_TRUE(checkedAsCalculation);
    EXPECT_EQ(ok.out.typeFlags & kFfTypeMask, kFfNumeric);
    EXPECT_TRUE(ok.out.typeFlags & kFfTotalDerived);
    EXPECT_EQ(ok.out.homeTable, kClassAfterTables);

    // The same entry redeclared as a date gives a date result: the type follows the declaration,
    // not the text inside SQLEXP().
    calc->fieldFlags = (calc->fieldFlags & ~kFfTypeMask) | kFfDate;
    EXPECT_EQ(m.compile("SQLEXP('MAX(d)')", calc).out.typeFlags & kFfTypeMask, kFfDate);

    struct Case {
        const char* text;
        bool userSql;
        int answer;  // of the data source
        int code;
    } cases[] = {
        {"SQLEXP('x') + 1", false, 0, kErrSyntax},   {"1 + SQLEXP('x')", false, 0, kErrSyntax},
        {"SQLEXP(CUST.NAME)", false, 0, kErrSyntax}, {"SQLEXP('x')", true, 0, kErrSqlExpUserSql},
        {"SQLEXP('bad')", false, 777, 777},
    };
    // Every refusal is reported at position 1, even where SQLEXP() comes later in the text. The
    // answer 777 shows that the data source's own code is passed on unchanged.
    for (const auto& c : cases) {
        compileState(m.model).userSqlStatement = [user = c.userSql] { return user; };
        checkAnswer = c.answer;
        Compiled r = m.compile(c.text, calc);
        EXPECT_EQ(r.error, c.code) << c.text;
        EXPECT_EQ(r.position, 1) << c.text;
        // The entry was made a date above, and a refused compile must not alter that.
        EXPECT_EQ(calc->valueType(), kFfDate) << c.text;  // the entry as it was
    }
}

TEST_F(SqlEditionTest, SqlExpIsRefusedInUserFunctions) {
    UdfEntry& f = modelUdfs(m.model).add();
    int position = 0;
    EXPECT_EQ(compileUdf(m.model, f, "SQLF(N_X)", "SQLEXP('x')", position), kErrSqlExpInUdf);
    EXPECT_EQ(position, 1);
}

// The same sum has home table 0 in the SQL edition and 1 in the Xbase one. The edition is switched
// halfway, so the second text is qualified with an arrow.
TEST_F(SqlEditionTest, SeveralTablesBelongToTheMaster) {
    Compiled r = m.compile("CUST.AMOUNT + ORD.QTY");
    ASSERT_EQ(r.error, 0);
    EXPECT_EQ(r.out.homeTable, 0);
    setCompilerEdition(m.model, Edition::Xbase);
    Compiled x = m.compile("CUST->AMOUNT + ORD->QTY");
    ASSERT_EQ(x.error, 0);
    EXPECT_EQ(x.out.homeTable, 1);                 // the scanned related table
    EXPECT_NE(m.compile("SQLEXP('x')").error, 0);  // no such function here
}

}  // namespace
}  // namespace kz::expr::test

namespace kz::expr::test {
namespace {

// A redefinition that cannot be translated into SQL may not reach a join
// field (attribute 0x1000) that is not left to the data source.
TEST_F(SqlEditionTest, UntranslatableChangeOfAJoinField) {
    // Applies the definition only when preparing it succeeded, and hands back the request's entry,
    // so a field newly made can be passed in again to redefine it.
    auto define = [&](const char* name, const char* text, FieldEntry* entry) {
        FieldDefinitionRequest req;
        req.name = name;
        req.expression = text;
        req.entry = entry;
        int affected = 0;
        int rc = prepareFieldDefinition(m.model, req, affected);
        if (rc == 0) applyFieldDefinition(m.model, req);
        return std::pair{rc, req.entry};
    };
    auto [rc1, base] = define("BASE", "CUST.AMOUNT", nullptr);
    ASSERT_EQ(rc1, 0);
    auto [rc2, join] = define("JOINKEY", "BASE + 1", nullptr);
    ASSERT_EQ(rc2, 0);
    join->fieldFlags |= kFfLinkField;
    // Installed only after both fields exist, so that their first definitions are not judged by
    // it. From here on no code counts as translatable.
    fieldUseQueries(m.model).translatesToSql = [](const std::vector<std::uint8_t>&, const FieldEntry&) {
        return false;
    };
    // BASE is not a join field itself; the change is refused because JOINKEY reads it.
    EXPECT_EQ(define("BASE", "CUST.AMOUNT * 2", base).first, kErrSqlJoinUntranslatable);
    EXPECT_EQ(base->exprText.substr(0, 11), "CUST.AMOUNT");
    join->useFlags |= 0x4000;  // computed by the program, not the data source
    EXPECT_EQ(define("BASE", "CUST.AMOUNT * 2", base).first, 0);
    fieldUseQueries(m.model).translatesToSql = nullptr;
}

// A join column may not become a memo, page-number or record-number
// value; a logical one is allowed.
TEST_F(SqlEditionTest, JoinColumnsRefuseWhatCannotBeJoined) {
    FieldDefinitionRequest first;
    first.name = "JK";
    first.expression = "CUST.AMOUNT";
    int affected = 0;
    ASSERT_EQ(prepareFieldDefinition(m.model, first, affected), 0);
    applyFieldDefinition(m.model, first);
    FieldEntry* jk = first.entry;
    // The hook knows the join column by its index, which is captured by value.
    const int index = m.model.GetFieldIndex(jk);
    fieldUseQueries(m.model).isJoinColumn = [index](int i) { return i == index; };
    struct Case {
        const char* text;
        int code;
    } cases[] = {
        {"CUST.NOTES", kErrLinkMemo},
        {"PAGENO() + 1", kErrLinkPageNumber},
        {"RECNO() + 1", kErrLinkRecordNumber},
        {"CUST.PAID", 0},
    };
    for (const auto& c : cases) {
        FieldDefinitionRequest req;
        req.name = "JK";
        req.expression = c.text;
        req.entry = jk;
        EXPECT_EQ(prepareFieldDefinition(m.model, req, affected), c.code) << c.text;
        // An accepted change is cancelled, not applied, so the prepared request is not left open
        // and JK keeps its definition.
        if (c.code == 0) cancelFieldDefinition(m.model, req);
    }
    fieldUseQueries(m.model).isJoinColumn = nullptr;
}

}  // namespace
}  // namespace kz::expr::test
