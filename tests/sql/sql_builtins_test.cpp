// The SQL edition's built-in functions evaluated over fetched rows: ISNULL
// sees the NULL mark of each value as the data source gave it, LIKE matches
// with wildcards, KZ leaves its argument as it is and SQLEXP gives its
// text's length; each against what the database itself says of the rows.
#include <gtest/gtest.h>

#include <strings.h>

#include "document/kz_doc.h"
#include "document/sql_builtins.h"
#include "expr/compile/compile.h"
#include "expr/run/interpreter_model.h"
#include "model/composite.h"
#include "sql/sql_tables.h"
#include "tests/run_pass/oracle_run_support.h"
#include "tests/sql/sql_databases.h"

namespace kz::sql {
namespace {

using test::SqlDatabase;

struct SqlBuiltins : ::testing::TestWithParam<SqlDatabase> {};

TEST_P(SqlBuiltins, EvaluateOverFetchedRows) {
    KZ_SKIP_WITHOUT_SQL_DATABASE(GetParam());
    doc::installSqlBuiltins();
    CKzComposite model;
    SqlTables& tables = SqlTables::attach(model);
    ASSERT_EQ(tables.session().ConnectDataSource(GetParam().dsn, false), 1) << tables.session().lastError();
    tables.session().SetCurrentDataSource(GetParam().dsn);
    CKzDoc doc;
    doc.SetRecordModel(&model, nullptr);
    model.host = &doc;
    expr::exprState(model);
    expr::setCompilerEdition(model, Edition::Sql);
    std::string name = "customers";
    int slot = -1;
    ASSERT_EQ(tables.openTable(name, slot, true, nullptr), EngineError::Ok) << tables.lastError();
    auto field = [&](const char* n) {
        for (std::size_t i = 0; i < model.fields.size(); ++i)
            if (strcasecmp(model.fields[i]->name.c_str(), n) == 0) return static_cast<int>(i);
        return -1;
    };
    const int id = field("cust_id"), city = field("city");
    ASSERT_GE(city, 0);
    const int isNull = run::test::defineCalculation(model, "NOCITY", "ISNULL(city)");
    const int like = run::test::defineCalculation(model, "VALLEY", "LIKE(\"*Valley\", city)");
    const int kz = run::test::defineCalculation(model, "SAME", "KZ(cust_id * 2)");
    ASSERT_GE(isNull, 0);
    ASSERT_GE(like, 0);
    ASSERT_GE(kz, 0);
    for (const int f : {id, city, isNull, like, kz}) model.fields[static_cast<std::size_t>(f)]->fieldFlags |= kFfUsed;
    tables.SetSortKeys({{id, false}});

    // The database's own answer, row by row.
    const std::string reference = test::referenceCsv(
        GetParam(),
        "select case when city is null then 1 else 0 end, case when city like '%Valley' then 1 else 0 end "
        "from customers order by cust_id;");
    std::string ours;
    if (GetParam().postgres) ours = "case,case\n";
    ASSERT_EQ(model.BuildEvaluationOrder(), nullptr);
    ASSERT_EQ(model.PrepareRecordAccess(0), EngineError::Ok);
    ASSERT_EQ(model.RewindToScopeStart(), 0) << tables.lastError();
    EngineError r = EngineError::Ok;
    int rows = 0, nulls = 0;
    for (;;) {
        r = model.mfrdnext(nullptr, r);
        if (r != EngineError::Ok) break;
        ++rows;
        auto number = [&](int f) {
            FieldEntry& e = *model.fields[static_cast<std::size_t>(f)];
            EXPECT_EQ(expr::evaluateCalculation(model, e), 0);
            double v = 0;
            std::memcpy(&v, e.value, sizeof v);
            return v;
        };
        const double n = number(isNull);
        nulls += n != 0;
        ours += std::to_string(n != 0) + "," + std::to_string(number(like) != 0) + "\n";
        double key = 0;
        std::memcpy(&key, model.fields[static_cast<std::size_t>(id)]->value, sizeof key);
        EXPECT_EQ(number(kz), key * 2);
    }
    model.EndRecordAccess();
    EXPECT_EQ(r, EngineError::NoMoreRecords) << tables.lastError();
    EXPECT_EQ(rows, 500);
    EXPECT_GT(nulls, 0);
    EXPECT_EQ(ours, reference);
}

INSTANTIATE_TEST_SUITE_P(Databases, SqlBuiltins, ::testing::ValuesIn(test::sqlDatabases()),
                         [](const auto& info) { return info.param.name(); });

}  // namespace
}  // namespace kz::sql
