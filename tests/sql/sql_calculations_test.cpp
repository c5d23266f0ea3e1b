// Calculations as SQL: what the data source's templates translate, in the
// platform's own words, and what stays with the report engine because the
// data source would give another value.
#include <gtest/gtest.h>

#include "document/sql_calculations.h"
#include "expr/compile/compile.h"
#include "expr/definitions/definition_errors.h"
#include "expr/definitions/field_definition.h"
#include "model/composite.h"
#include "sql/sql_tables.h"
#include "sql/sql_templates.h"
#include "tests/run_pass/oracle_run_support.h"
#include "tests/sql/sql_databases.h"

namespace kz::doc {
namespace {

using test::SqlDatabase;

struct SqlCalculations : ::testing::TestWithParam<SqlDatabase> {
    CKzComposite model;
    sql::SqlTables* tables = nullptr;

    void SetUp() override {
        KZ_SKIP_WITHOUT_SQL_DATABASE(GetParam());
        tables = &sql::SqlTables::attach(model);
        expr::setCompilerEdition(model, Edition::Sql);
        ASSERT_EQ(tables->session().ConnectDataSource(GetParam().dsn, false), 1) << tables->session().lastError();
        tables->session().SetCurrentDataSource(GetParam().dsn);
        std::string name = "orders";
        int slot = -1;
        ASSERT_EQ(tables->openTable(name, slot, true, nullptr), EngineError::Ok);
    }

    // The translation with each column marker written as [name]; "-" when
    // the calculation stays with the engine.
    std::string translated(const std::string& expression) {
        const int calc = run::test::defineCalculation(model, "C" + std::to_string(model.fields.size()), expression);
        if (calc < 0) return "does not compile";
        const FieldEntry& e = *model.fields[static_cast<std::size_t>(calc)];
        sql::SqlTemplates templates(tables->session());
        const auto sql = CalcToSql(model, *tables, templates, e.code, e.valueType());
        if (!sql) return "-";
        std::string out;
        for (std::size_t i = 0; i < sql->size(); ++i) {
            const std::size_t end = (*sql)[i] == '\x01' ? sql->find('\x02', i) : std::string::npos;
            if (end == std::string::npos) {
                out += (*sql)[i];
                continue;
            }
            out += "[" + model.fields[std::stoul(sql->substr(i + 1, end - i - 1))]->name + "]";
            i = end;
        }
        return out;
    }
};

TEST_P(SqlCalculations, WhatTranslatesAndWhatStaysWithTheEngine) {
    const bool pg = GetParam().postgres;
    struct Case {
        const char* expression;
        std::string sql;
    } cases[] = {
        {"TOTAL * 2.5 - CUST_ID", "(([total] * 2.5) - [cust_id])"},
        // Numbers in their shortest exact form, never rounded to six digits.
        {"TOTAL * 1234567 + 0.1", "(([total] * 1234567) + 0.1)"},
        // The sign in brackets with its blank: "--" would begin a comment.
        {"TOTAL - -1", "([total] - (- 1))"},
        {"-TOTAL / EMP_ID", "((- [total]) * 1.0 / nullif([emp_id], 0))"},
        {"ABS(TOTAL) + INT(TOTAL)",
         pg ? "(abs([total]) + trunc([total]))" : "(abs([total]) + cast([total] as integer))"},
        {"YEAR(ORDER_DATE)", pg ? "extract(year from [order_date])" : "cast(strftime('%Y', [order_date]) as integer)"},
        // A text's quotes doubled.
        {"UPPER(\"O'Hara\")", "upper('O''Hara')"},
        {"UPPER(MEMO)", "upper([memo])"},
        // The engine compares texts by its own rules, adds days to dates,
        // measures texts with their blanks: none of it translates.
        {"IIF(MEMO = 'x', 1, 2)", "-"},
        {"ORDER_DATE + 30", "-"},
        {"LEN(MEMO)", "-"},
        {"KZ(TOTAL * 2)", "-"},
        // A backslash is left to the engine (some servers read escapes).
        {"UPPER(\"a\\b\")", "-"},
    };
    for (const Case& c : cases) EXPECT_EQ(translated(c.expression), c.sql) << c.expression;
}

// Every calculation gets the SQL text the server accepts, one naming
// another included; one that stops translating loses its text.
TEST_P(SqlCalculations, TranslatedForTheRunAndForgottenWhenNoLongerValid) {
    const int doubled = run::test::defineCalculation(model, "DOUBLED", "TOTAL * 2");
    const int more = run::test::defineCalculation(model, "MORE", "DOUBLED + 1");
    const int local = run::test::defineCalculation(model, "LOCAL", "LEN(MEMO)");
    ASSERT_GE(local, 0);
    TranslateCalcsToSql(model);
    auto text = [&](int i) {
        const std::string* t = tables->CalculationSqlText(*model.fields[static_cast<std::size_t>(i)]);
        return t ? *t : std::string("-");
    };
    EXPECT_NE(text(doubled), "-");
    EXPECT_EQ(text(more), "((" + text(doubled) + ") + 1)");
    EXPECT_EQ(text(local), "-");
    tables->session().settings.alwaysKz = true;
    TranslateCalcsToSql(model);
    EXPECT_EQ(text(doubled), "-");
    EXPECT_EQ(text(more), "-");
}

// A calculation that joins a related table must keep its SQL text: a
// change that the data source cannot work out (ROUND has no template) is
// refused with 63, also when it reaches the join field through another
// calculation; one that still translates is taken. The joined columns
// are the definition checks' join columns.
TEST_P(SqlCalculations, AChangeThatLeavesAJoinFieldWithoutTranslationIsRefused) {
    installSqlDefinitionChecks(model);
    const int base = run::test::defineCalculation(model, "BASE", "ORDERS.CUST_ID");
    const int key = run::test::defineCalculation(model, "JOINKEY", "BASE + 0");
    ASSERT_GE(key, 0);
    std::string name = "customers";
    int slot = -1;
    ASSERT_EQ(tables->openTable(name, slot, true, "CUST"), EngineError::Ok);
    int custId = -1;
    for (std::size_t i = 0; i < model.fields.size(); ++i)
        if (model.fields[i]->tableSlot == slot && model.fields[i]->name == "cust_id") custId = static_cast<int>(i);
    ASSERT_GE(custId, 0);
    tables->SetJoin(slot, sql::JoinKind::Inner, sql::MatchKind::Exact, {{key, custId}});
    model.fields[static_cast<std::size_t>(key)]->fieldFlags |= kFfLinkField;
    EXPECT_TRUE(expr::fieldUseQueries(model).isJoinColumn(custId));
    EXPECT_FALSE(expr::fieldUseQueries(model).isJoinColumn(base));

    auto redefine = [&](int field, const char* expression) {
        expr::FieldDefinitionRequest req;
        req.name = model.fields[static_cast<std::size_t>(field)]->name;
        req.entry = model.fields[static_cast<std::size_t>(field)].get();
        req.expression = expression;
        int affected = 0;
        const int code = expr::prepareFieldDefinition(model, req, affected);
        if (code == 0) expr::applyFieldDefinition(model, req);
        return code;
    };
    EXPECT_EQ(redefine(key, "ROUND(BASE, 0)"), kErrSqlJoinUntranslatable);
    EXPECT_EQ(redefine(base, "ROUND(ORDERS.CUST_ID, 0)"), kErrSqlJoinUntranslatable);
    EXPECT_EQ(model.fields[static_cast<std::size_t>(base)]->exprText.substr(0, 14), "ORDERS.CUST_ID");
    EXPECT_EQ(redefine(base, "ORDERS.CUST_ID * 1"), 0);
    EXPECT_EQ(redefine(key, "BASE - 0"), 0);
    TranslateCalcsToSql(model);
    EXPECT_NE(tables->CalculationSqlText(*model.fields[static_cast<std::size_t>(key)]), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Databases, SqlCalculations, ::testing::ValuesIn(test::sqlDatabases()),
                         [](const auto& info) { return info.param.name(); });

}  // namespace
}  // namespace kz::doc
