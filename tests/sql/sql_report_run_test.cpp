// A report run over the order-entry database prints what the same report
// prints over an Xbase copy of the rows: the statement's ORDER BY takes the
// place of the run's own sort, the run filters and breaks groups as it does
// over a table, and totals come out equal.
#include <gtest/gtest.h>

#include <strings.h>

#include <functional>

#include "document/sql_builtins.h"
#include "expr/compile/compile.h"
#include "model/query_code.h"
#include "run/pass/report_record_set.h"
#include "services/calendar.h"
#include "sql/sql_tables.h"
#include "tests/document/doc_test_support.h"
#include "tests/run_pass/oracle_run_support.h"
#include "tests/sql/sql_databases.h"
#include "tests/xbase/dbf_builder.h"

namespace kz::sql {
namespace {

using run::test::addGroupFooterLine;
using run::test::addTotal;
using run::test::bandNumbers;
using run::test::place;
using run::test::setQuery;
using test::SqlDatabase;

// A field by name without regard to case (the table's copy names them in
// capitals).
int fieldNamed(const CKzComposite& model, const char* name) {
    for (std::size_t i = 0; i < model.fields.size(); ++i)
        if (strcasecmp(model.fields[i]->name.c_str(), name) == 0 && !model.fields[i]->isDuplicate())
            return static_cast<int>(i);
    return -1;
}

// Amounts print with two decimals on both sides (SQLite's driver reads
// its decimals as doubles, which show none by default).
void showAsAmount(CKzComposite& model, int field) {
    FieldEntry& amount = *model.fields[static_cast<std::size_t>(field)];
    amount.decimals = 2;
    amount.displayWidth = 12;
}

using Build = std::function<void(CKzDoc&, CKzComposite&)>;

struct Printed {
    std::string lines;           // the numbers of the record and footer lines
    bool sortedLocally = false;  // the run sorted the records itself
    std::string log;             // what the output was asked to do, a call a line
};

// A run of the report as it stands (the designer's Print Preview).
Printed runAgain(CKzDoc& doc, CKzComposite& model) {
    model.BuildEvaluationOrder();
    doc.reportOpen = true;
    run::DocumentRun prepared;
    std::string error;
    EXPECT_TRUE(run::prepareDocumentRun(doc, model, prepared, &error)) << error;
    if (!prepared.source) return {};
    const auto* records = dynamic_cast<const run::ReportRecordSet*>(prepared.records.get());
    const bool sorted = records && records->sorted();
    run::RecordingOutput out{7920};
    run::ReportRun report(prepared.layout, prepared.fields, *prepared.source, out, prepared.settings);
    EXPECT_EQ(report.RunReport(), run::kRunning);
    out.endOutput(run::kRunning);
    std::string log;
    for (const std::string& line : out.log()) log += line + "\n";
    return {bandNumbers(out, {60, 70, 110}), sorted, log};
}

// The instant report over the model's open master table with only what
// `build` places, run into the recording output.
Printed runReport(CKzDoc& doc, CKzComposite& model, const Build& build, const char* table = "orders") {
    doc.SetRecordModel(&model, nullptr);
    model.host = &doc;
    expr::exprState(model);
    doc.NewEmptyReport();
    std::string path = table;
    int slot = -1;
    const bool isSql = SqlTables::of(model) != nullptr;
    if (!isSql) path = doc.paths.get(kPathMasterTable);
    EXPECT_EQ(model.source().openTable(path, slot, true, nullptr), EngineError::Ok);
    EXPECT_EQ(doc.BuildInstantReport(), Outcome::Done);
    doc.fieldPlacements.clear();
    doc.textObjects.clear();
    doc.sortFields.fill(-1);
    build(doc, model);
    if (::testing::Test::HasFatalFailure()) return {};
    return runAgain(doc, model);
}

// A record model of the SQL edition: its tables read through the SQL
// layer, its expressions compiled with the edition's functions.
SqlTables& sqlEditionModel(CKzComposite& model) {
    SqlTables& tables = SqlTables::attach(model);
    expr::setCompilerEdition(model, Edition::Sql);
    doc::installSqlBuiltins();
    return tables;
}

// Connected to the database, which becomes the current data source.
::testing::AssertionResult connectTo(SqlTables& tables, const SqlDatabase& db) {
    if (tables.session().ConnectDataSource(db.dsn, false) != 1)
        return ::testing::AssertionFailure() << tables.session().lastError();
    tables.session().SetCurrentDataSource(db.dsn);
    return ::testing::AssertionSuccess();
}

// The orders as an Xbase table, from the database's own client.
std::string writeOrdersTable(const SqlDatabase& db, const std::filesystem::path& folder) {
    test::DbfBuilder b;
    b.fields = {{"ORDER_ID", 'N', 6},   {"CUST_ID", 'N', 6},   {"EMP_ID", 'N', 6},
                {"ORDER_DATE", 'D', 8}, {"TOTAL", 'N', 12, 2}, {"MEMO", 'C', 40}};
    const std::string csv = test::referenceCsv(
        db, "select order_id, cust_id, emp_id, order_date, total, memo from orders order by order_id;");
    std::size_t at = 0;
    bool header = db.postgres;
    while (at < csv.size()) {
        const std::size_t end = csv.find('\n', at);
        const std::string line = csv.substr(at, end - at);
        at = end == std::string::npos ? csv.size() : end + 1;
        if (header || line.empty()) {
            header = false;
            continue;
        }
        std::vector<std::string> cells(1);
        bool quoted = false;
        for (const char c : line) {
            if (c == '"')
                quoted = !quoted;
            else if (c == ',' && !quoted)
                cells.emplace_back();
            else
                cells.back() += c;
        }
        if (cells.size() != 6) continue;
        auto right = [](const std::string& s, std::size_t width) {
            return std::string(width > s.size() ? width - s.size() : 0, ' ') + s;
        };
        std::string day = cells[3];
        day.erase(std::remove(day.begin(), day.end(), '-'), day.end());
        char total[32];
        std::snprintf(total, sizeof total, "%.2f", std::strtod(cells[4].c_str(), nullptr));
        b.records.push_back(
            b.record({right(cells[0], 6), right(cells[1], 6), right(cells[2], 6), day, right(total, 12), cells[5]}));
    }
    const std::filesystem::path file = folder / "ORDERS.DBF";
    test::writeFile(file, b.bytes());
    return file.string();
}

struct SqlReportRun : ::testing::TestWithParam<SqlDatabase> {
    test::TempDir dir;
    doctest::MessageRecorder messages;
    run::test::RuntimeFolder runtime{dir / "runtime"};

    // The same report over the database and over the table's copy.
    // inStatement: a text the run's statement must hold ("" none asked);
    // serverSorts: the statement's ORDER BY sorts, not the run.
    void expectSameAsTable(const Build& build, const std::string& inStatement = {}, bool serverSorts = true) {
        CKzComposite sqlModel;
        SqlTables& tables = sqlEditionModel(sqlModel);
        ASSERT_TRUE(connectTo(tables, GetParam()));
        CKzDoc sqlDoc;
        const Printed fromSql = runReport(sqlDoc, sqlModel, build);
        ASSERT_FALSE(::testing::Test::HasFatalFailure());
        EXPECT_EQ(fromSql.sortedLocally, !serverSorts);
        const std::string statement = tables.BuildSelectStatement(BuildMode::Display).text;
        EXPECT_EQ(statement.find("order by") != std::string::npos, serverSorts) << statement;
        EXPECT_NE(statement.find(inStatement), std::string::npos) << statement;

        CKzComposite tableModel;
        XbaseTables::attach(tableModel);
        CKzDoc tableDoc;
        tableDoc.paths.set(kPathMasterTable, writeOrdersTable(GetParam(), dir.path()));
        const Printed fromTable = runReport(tableDoc, tableModel, build);
        ASSERT_FALSE(fromTable.lines.empty());
        EXPECT_TRUE(fromTable.sortedLocally);
        EXPECT_EQ(fromSql.lines, fromTable.lines);
        EXPECT_TRUE(messages.texts.empty()) << messages.texts.front();
        EXPECT_EQ(runtime.workFilesLeft(), 0);
    }
};

TEST_P(SqlReportRun, SortGroupsFilterAndTotalsAsOverATable) {
    KZ_SKIP_WITHOUT_SQL_DATABASE(GetParam());
    // By employee, the largest orders first (the order's number settles
    // equal totals); only orders above 10,000; each employee's sum and
    // count, and the grand sum.
    expectSameAsTable([](CKzDoc& doc, CKzComposite& model) {
        const int id = fieldNamed(model, "order_id"), emp = fieldNamed(model, "emp_id");
        const int total = fieldNamed(model, "total"), date = fieldNamed(model, "order_date");
        showAsAmount(model, total);
        addGroupFooterLine(doc);
        place(doc, model, id, 5, 0);
        place(doc, model, emp, 5, 10);
        place(doc, model, date, 5, 20);
        place(doc, model, total, 5, 32, 2);
        doc.groups[0].field = emp;
        doc.sortFields[0] = emp;
        doc.sortDirections[0] = 1;
        doc.sortFields[1] = total;
        doc.sortDirections[1] = 0;
        doc.sortFields[2] = id;
        doc.sortDirections[2] = 1;
        setQuery(model, total, expr::kQueryGreater, "10000");
        addTotal(doc, model, total, 1, 0, 6, 20);
        addTotal(doc, model, total, 0, 0, 6, 40);
        addTotal(doc, model, total, 1, 255, 7, 20);
    });
}

TEST_P(SqlReportRun, TextKeysWithBlanksSortAndGroupAsOverATable) {
    KZ_SKIP_WITHOUT_SQL_DATABASE(GetParam());
    // Most orders have no delivery note (NULL, blank in the table): those
    // come first, as the engine orders blanks, whatever the DBMS does with
    // NULL; the note sorts without regard to case.
    expectSameAsTable([](CKzDoc& doc, CKzComposite& model) {
        const int id = fieldNamed(model, "order_id"), memo = fieldNamed(model, "memo");
        const int total = fieldNamed(model, "total");
        showAsAmount(model, total);
        addGroupFooterLine(doc);
        place(doc, model, id, 5, 0);
        place(doc, model, memo, 5, 10);
        place(doc, model, total, 5, 60, 2);
        doc.groups[0].field = memo;
        doc.sortFields[0] = memo;
        doc.sortDirections[0] = 1;
        doc.sortFields[1] = id;
        doc.sortDirections[1] = 0;
        setQuery(model, total, expr::kQueryGreater, "15000");
        addTotal(doc, model, total, 1, 0, 6, 20);
        addTotal(doc, model, total, 0, 0, 6, 40);
    });
}

// The report's query goes to the data source where it compares as the
// engine does (numbers with room for the engine's tolerance, dates through
// the platform's template);
// what stays with the engine ("<>", an "or" with a part that does not
// translate) leaves the statement without it. Every case prints the rows
// the same report prints over the table.
TEST_P(SqlReportRun, QueriesGoToTheDataSourceAndPrintTheSameRows) {
    KZ_SKIP_WITHOUT_SQL_DATABASE(GetParam());
    struct Case {
        const char* field;
        std::uint8_t op;
        const char* value;
        const char* inStatement;
    } cases[] = {
        {"total", expr::kQueryGreater, "10000", "\"total\" >= 9999.99999"},
        {"emp_id", expr::kQueryEqual, "3", "\"emp_id\" between 2.999999997 and 3.000000003"},
        {"total", expr::kQueryLessEqual, "1000", "\"total\" <= 1000.000001"},
        {"order_date", expr::kQueryGreaterEqual, nullptr, "'2024-06-01'"},  // the day itself, below
        {"emp_id", expr::kQueryNotEqual, "3", "from"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " " + (c.value ? c.value : "2024-06-01"));
        expectSameAsTable(
            [&](CKzDoc& doc, CKzComposite& model) {
                const int id = fieldNamed(model, "order_id"), total = fieldNamed(model, "total");
                showAsAmount(model, total);
                place(doc, model, id, 5, 0);
                place(doc, model, total, 5, 32, 2);
                doc.sortFields[0] = id;
                doc.sortDirections[0] = 1;
                if (c.value) {
                    setQuery(model, fieldNamed(model, c.field), c.op, c.value);
                    return;
                }
                QueryCodeWriter w;
                w.field(fieldNamed(model, c.field));
                w.op(c.op);
                w.date(dayFromYmd(2024, 6, 1));
                w.end();
                w.finish();
                ASSERT_TRUE(model.query.code.assign(w.take()));
            },
            c.inStatement);
        if (::testing::Test::HasFatalFailure()) return;
    }
}

// A date template of the data source's own may be long: the query's date
// goes to the data source in the whole of it, and the run prints the rows
// the table gives (a template cut short sent a broken statement).
TEST_P(SqlReportRun, ALongDateTemplateGoesToTheDataSourceWhole) {
    KZ_SKIP_WITHOUT_SQL_DATABASE(GetParam());
    std::string ini = test::readFile(test::supportFilePath());
    auto replace = [&](const std::string& from, const std::string& to) {
        const std::size_t at = ini.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        ini.replace(at, from.size(), to);
    };
    replace("DateFormat=date('%yyyy-%mm-%dd')", "DateFormat=date('%yyyy-%mm-%dd', '+0 days', '+0 days')");
    replace("DateFormat=date '%yyyy-%mm-%dd'", "DateFormat=to_date('%dd.%mm.%yyyy', 'DD.MM.YYYY')");
    const std::filesystem::path own = dir / "kqdsql.ini";
    test::writeFile(own, ini);
    setenv("KZ_KQDSQL_INI", own.c_str(), 1);
    const std::string filled =
        GetParam().postgres ? "to_date('01.06.2024', 'DD.MM.YYYY')" : "date('2024-06-01', '+0 days', '+0 days')";
    expectSameAsTable(
        [](CKzDoc& doc, CKzComposite& model) {
            const int id = fieldNamed(model, "order_id");
            place(doc, model, id, 5, 0);
            doc.sortFields[0] = id;
            doc.sortDirections[0] = 1;
            QueryCodeWriter w;
            w.field(fieldNamed(model, "order_date"));
            w.op(expr::kQueryGreaterEqual);
            w.date(dayFromYmd(2024, 6, 1));
            w.end();
            w.finish();
            ASSERT_TRUE(model.query.code.assign(w.take()));
        },
        filled);
    setenv("KZ_KQDSQL_INI", test::supportFilePath().c_str(), 1);
}

// Calculations whose code the data source's templates translate sort and
// filter in its statement; one that does not translate (ROUND has no
// template) is sorted and tested by the run; a field that is an SQL
// expression gets its value from the data source. Over the table the same
// report computes each value itself, and prints the same rows.
TEST_P(SqlReportRun, CalculationsGoToTheDataSourceWhereTheyTranslate) {
    KZ_SKIP_WITHOUT_SQL_DATABASE(GetParam());
    struct Case {
        const char* expression;  // over the table, and over the data source unless sqlText
        const char* sqlText;     // SQLEXP's text over the data source
        const char* query;       // the calculation must exceed it; null: no query
        const char* inStatement;
        bool serverSorts;
    } cases[] = {
        {"TOTAL * 2.5 - CUST_ID", nullptr, "20000", "\"total\" * 2.5) - \"orders\".\"cust_id\")", true},
        // Blank where the employee is 25: the blanks lead, as the engine sorts them.
        {"ABS(TOTAL / (EMP_ID - 25))", nullptr, nullptr, "\"total\" * 1.0 / nullif((\"orders\".\"emp_id\" - 25), 0)",
         true},
        {"INT(TOTAL / 1000) + 0.5", nullptr, "7", "where", true},
        {"ROUND(TOTAL, -3)", nullptr, nullptr, "from", false},
        {"TOTAL * 2", "total * 2", "30000", "where ((total * 2) >= 29999.99997)", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sqlText ? c.sqlText : c.expression);
        expectSameAsTable(
            [&](CKzDoc& doc, CKzComposite& model) {
                const bool overSql = SqlTables::of(model) != nullptr;
                const int id = fieldNamed(model, "order_id"), total = fieldNamed(model, "total");
                showAsAmount(model, total);
                const std::string expression =
                    overSql && c.sqlText ? std::string("SQLEXP('") + c.sqlText + "')" : c.expression;
                const int calc = run::test::defineCalculation(model, "CALC", expression);
                ASSERT_GE(calc, 0) << expression;
                FieldEntry& e = *model.fields[static_cast<std::size_t>(calc)];
                if (overSql && c.sqlText) {
                    // The type the designer declares for an SQL expression.
                    e.fieldFlags = (e.fieldFlags & ~kFfTypeMask) | kFfNumeric;
                    e.width = 12;
                }
                showAsAmount(model, calc);
                place(doc, model, id, 5, 0);
                place(doc, model, total, 5, 10, 2);
                place(doc, model, calc, 5, 30, 2);
                // The engine sorts by an SQL expression as by a total.
                doc.sortFields[0] = c.sqlText ? total : calc;
                doc.sortDirections[0] = 0;
                doc.sortFields[1] = id;
                doc.sortDirections[1] = 1;
                if (c.query) setQuery(model, calc, expr::kQueryGreater, c.query);
            },
            c.inStatement, c.serverSorts);
        if (::testing::Test::HasFatalFailure()) return;
    }
}

// A run (the designer's as the viewer's) selects only the columns the
// report reads, though it evaluates every entry: those it places, sorts
// by and queries, and those its calculations read. A column placed
// afterwards is selected by the next run, and printed.
TEST_P(SqlReportRun, TheRunSelectsOnlyTheColumnsTheReportReads) {
    KZ_SKIP_WITHOUT_SQL_DATABASE(GetParam());
    CKzComposite model;
    SqlTables& tables = sqlEditionModel(model);
    ASSERT_TRUE(connectTo(tables, GetParam()));
    CKzDoc doc;
    // The select list: the statement up to its FROM.
    auto selected = [&] {
        const std::string& text = tables.passStatement();
        return text.substr(0, text.find(" from "));
    };
    int memo = -1;
    const Printed first = runReport(doc, model, [&](CKzDoc& d, CKzComposite& m) {
        const int id = fieldNamed(m, "order_id"), total = fieldNamed(m, "total");
        memo = fieldNamed(m, "memo");
        // ROUND has no template: the run works it out from the column.
        const int calc = run::test::defineCalculation(m, "CALC", "ROUND(EMP_ID, 0)");
        ASSERT_GE(calc, 0);
        place(d, m, id, 5, 0);
        place(d, m, calc, 5, 10);
        d.sortFields[0] = fieldNamed(m, "order_date");
        d.sortDirections[0] = 1;
        d.sortFields[1] = id;
        d.sortDirections[1] = 1;
        setQuery(m, total, expr::kQueryGreater, "15000");
    });
    ASSERT_FALSE(first.lines.empty());
    for (const char* column : {"\"order_id\"", "\"emp_id\"", "\"order_date\"", "\"total\""})
        EXPECT_NE(selected().find(column), std::string::npos) << column << " in " << selected();
    for (const char* column : {"\"memo\"", "\"cust_id\"", "\"shipped_at\""})
        EXPECT_EQ(selected().find(column), std::string::npos) << column << " in " << selected();
    EXPECT_EQ(first.log.find("Deliver to the back door"), std::string::npos);

    place(doc, model, memo, 5, 20);
    const Printed second = runAgain(doc, model);
    EXPECT_NE(selected().find("\"memo\""), std::string::npos) << selected();
    EXPECT_NE(second.log.find("Deliver to the back door"), std::string::npos);
    EXPECT_EQ(second.lines, first.lines);
    EXPECT_TRUE(messages.texts.empty()) << messages.texts.front();
}

// A platform that has the data source work out every calculation it can
// (AlwaysEngineEval): the translated calculation is selected and its value
// comes with each row; the engine's own evaluation is skipped, yet the
// report prints what the table's copy prints. One that does not translate
// is still the engine's.
TEST_P(SqlReportRun, AlwaysEngineEvalSelectsTheTranslatedCalculations) {
    KZ_SKIP_WITHOUT_SQL_DATABASE(GetParam());
    struct Case {
        const char* expression;
        const char* inStatement;
    } cases[] = {
        {"TOTAL * 2 - CUST_ID", ", ((\"orders\".\"total\" * 2) - \"orders\".\"cust_id\")\r\n from"},
        {"UPPER(MEMO)", ", upper(\"orders\".\"memo\")\r\n from"},
        {"ROUND(TOTAL, -3)", "select"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expression);
        bool fromSource = false;
        expectSameAsTable(
            [&](CKzDoc& doc, CKzComposite& model) {
                const int id = fieldNamed(model, "order_id"), total = fieldNamed(model, "total");
                showAsAmount(model, total);
                const int calc = run::test::defineCalculation(model, "CALC", c.expression);
                ASSERT_GE(calc, 0);
                if (model.fields[static_cast<std::size_t>(calc)]->valueType() == kFfNumeric) showAsAmount(model, calc);
                if (SqlTables* tables = SqlTables::of(model)) {
                    tables->session().current()->caps.alwaysEngineEval = true;
                    fromSource = true;
                }
                place(doc, model, id, 5, 0);
                place(doc, model, total, 5, 10, 2);
                place(doc, model, calc, 5, 30, 2);
                doc.sortFields[0] = id;
                doc.sortDirections[0] = 1;
            },
            c.inStatement);
        EXPECT_TRUE(fromSource);
        if (::testing::Test::HasFatalFailure()) return;
    }
    // Grouped by such a calculation: the break compares the row's value
    // with the one before it, which the row's own value must not replace.
    expectSameAsTable(
        [](CKzDoc& doc, CKzComposite& model) {
            const int id = fieldNamed(model, "order_id"), total = fieldNamed(model, "total");
            showAsAmount(model, total);
            const int calc = run::test::defineCalculation(model, "EMP10", "EMP_ID * 10");
            ASSERT_GE(calc, 0);
            if (SqlTables* tables = SqlTables::of(model)) tables->session().current()->caps.alwaysEngineEval = true;
            addGroupFooterLine(doc);
            place(doc, model, id, 5, 0);
            place(doc, model, calc, 5, 10);
            place(doc, model, total, 5, 30, 2);
            doc.groups[0].field = calc;
            doc.sortFields[0] = calc;
            doc.sortDirections[0] = 1;
            doc.sortFields[1] = id;
            doc.sortDirections[1] = 1;
            addTotal(doc, model, total, 1, 0, 6, 20);
            addTotal(doc, model, total, 0, 0, 6, 40);
        },
        ", (\"orders\".\"emp_id\" * 10)\r\n from");
}

// The run's set-up and its pass both start at the first row: a statement
// executed and not read yet is not executed again (the data source would
// scan and sort twice). A second run executes it afresh.
TEST_P(SqlReportRun, ARunExecutesItsStatementOnce) {
    KZ_SKIP_WITHOUT_SQL_DATABASE(GetParam());
    CKzComposite model;
    SqlTables& tables = SqlTables::attach(model);
    ASSERT_TRUE(connectTo(tables, GetParam()));
    CKzDoc doc;
    const Printed first = runReport(doc, model, [](CKzDoc& d, CKzComposite& m) {
        const int id = fieldNamed(m, "order_id"), total = fieldNamed(m, "total");
        place(d, m, id, 5, 0);
        place(d, m, total, 5, 10, 2);
        d.sortFields[0] = id;
        d.sortDirections[0] = 1;
        setQuery(m, total, expr::kQueryGreater, "19000");
    });
    const auto records = static_cast<std::uint64_t>(std::count(first.lines.begin(), first.lines.end(), '\n'));
    ASSERT_GT(records, 0u);
    EXPECT_EQ(tables.StatementsExecuted(), 1u);
    EXPECT_EQ(tables.RowsFetched(), records);
    const Printed second = runAgain(doc, model);
    EXPECT_EQ(second.lines, first.lines);
    EXPECT_EQ(tables.StatementsExecuted(), 2u);
    EXPECT_EQ(tables.RowsFetched(), 2 * records);
}

// A parameter field on the value side of the query goes to the data
// source beside the statement, never inside it: the rows fetched follow
// its value, a value holding a quote included, and are the rows the
// database's own client finds.
TEST_P(SqlReportRun, AParameterInTheQueryIsSentBesideTheStatement) {
    KZ_SKIP_WITHOUT_SQL_DATABASE(GetParam());
    for (const std::string city : {"O'Fallon", "Riverton", "x'or'1'='1"}) {
        SCOPED_TRACE(city);
        CKzComposite model;
        SqlTables& tables = sqlEditionModel(model);
        ASSERT_TRUE(connectTo(tables, GetParam()));
        CKzDoc doc;
        const Printed printed = runReport(
            doc, model,
            [&](CKzDoc& d, CKzComposite& m) {
                const int id = fieldNamed(m, "cust_id");
                place(d, m, id, 5, 0);
                d.sortFields[0] = id;
                d.sortDirections[0] = 1;
                const int parameter = run::test::defineCalculation(m, "CITY_P", "\"" + city + "\"");
                ASSERT_GE(parameter, 0);
                m.fields[static_cast<std::size_t>(parameter)]->optionFlags |= 0x10;
                QueryCodeWriter w;
                w.field(fieldNamed(m, "city"));
                w.op(expr::kQueryEqual);
                w.field(parameter);
                w.end();
                w.finish();
                ASSERT_TRUE(m.query.code.assign(w.take()));
            },
            "customers");
        ASSERT_FALSE(::testing::Test::HasFatalFailure());
        std::string quoted;
        for (const char c : city) quoted += c == '\'' ? std::string("''") : std::string(1, c);
        const std::string csv = test::referenceCsv(
            GetParam(), "select cust_id from customers where city = '" + quoted + "' order by cust_id;");
        std::string expected;
        std::size_t rows = 0;
        for (std::size_t at = 0; at < csv.size();) {
            const std::size_t end = std::min(csv.find('\n', at), csv.size());
            const std::string line = csv.substr(at, end - at);
            at = end + 1;
            if (line.empty() || line.find_first_not_of("0123456789") != std::string::npos) continue;
            expected += "60 " + line + ".00|\n";
            ++rows;
        }
        EXPECT_EQ(printed.lines, expected);
        // The data source gave only those rows: the query went with it.
        EXPECT_EQ(tables.RowsFetched(), rows);
        EXPECT_TRUE(messages.texts.empty()) << messages.texts.front();
        // Shown, the statement names the value; run, it is a marker.
        EXPECT_NE(tables.BuildSelectStatement(BuildMode::Display).text.find("where"), std::string::npos);
    }
}

// A column named with more than 32 characters keeps its whole name: the
// statement names the column the data source has.
TEST(SqlLongColumnName, IsSelectedByItsWholeName) {
    test::TempDir dir;
    const std::string database = (dir / "long.sqlite").string();
    const std::string column = "order_total_before_the_discount_of_the_year";  // 43 characters
    ASSERT_EQ(std::system(("sqlite3 '" + database + "' 'create table t (id integer, " + column +
                           " integer); insert into t values (1, 4242);'")
                              .c_str()),
              0);
    test::writeFile(dir / "odbc.ini", "[KzLongNames]\nDriver=SQLite3\nDatabase=" + database + "\n");
    const test::OdbcIniForTest privateIni((dir / "odbc.ini").string());
    doctest::MessageRecorder messages;
    CKzComposite model;
    SqlTables& tables = sqlEditionModel(model);
    ASSERT_EQ(tables.session().ConnectDataSource("KzLongNames", false), 1) << tables.session().lastError();
    tables.session().SetCurrentDataSource("KzLongNames");
    CKzDoc doc;
    const Printed printed = runReport(
        doc, model,
        [&](CKzDoc& d, CKzComposite& m) {
            const int total = fieldNamed(m, column.c_str());
            ASSERT_GE(total, 0);
            place(d, m, total, 5, 0);
        },
        "t");
    EXPECT_NE(tables.passStatement().find("\"" + column + "\""), std::string::npos) << tables.passStatement();
    EXPECT_NE(printed.log.find("4242"), std::string::npos) << printed.log;
    EXPECT_TRUE(messages.texts.empty()) << messages.texts.front();
}

INSTANTIATE_TEST_SUITE_P(Databases, SqlReportRun, ::testing::ValuesIn(test::sqlDatabases()),
                         [](const auto& info) { return info.param.name(); });

}  // namespace
}  // namespace kz::sql
