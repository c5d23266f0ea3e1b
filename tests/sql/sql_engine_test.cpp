// The SQL record model over the order-entry fixture in SQLite and in
// PostgreSQL: connecting, the read-only connection, every column type read
// into field values, and reports whose rows equal what the databases' own
// command-line clients give for the same query.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "model/composite.h"
#include "model/query_code.h"
#include "platform/dialogs/message_sink.h"
#include "services/calendar.h"
#include "sql/date_time_text.h"
#include "sql/sql_tables.h"
#include "tests/sql/sql_databases.h"
#include "tests/support/csv_rows.h"

namespace kz::sql {
namespace {

using test::SqlDatabase;

// Six decimals are printed and the trailing zeros dropped, so 12.5 goes "12.500000" to "12.5". The
// decimal point ends the stripping before it can reach whole digits: 100 becomes "100." and then
// "100". Both sides of a comparison go through here, so 12.50 from a client equals 12.5 from a
// field.
std::string number(double v) {
    char b[64];
    std::snprintf(b, sizeof b, "%.6f", v);
    std::string s = b;
    while (s.back() == '0') s.pop_back();
    if (s.back() == '.') s.pop_back();
    // A small negative such as -0.0000001 rounds to "-0.000000" and strips down to "-0"; it has to
    // equal a plain zero from the other side.
    return s == "-0" ? "0" : s;
}

// A blank day gives an empty text, which callers test to decide whether a date part stands before
// the time.
std::string dateText(DayNumber day) {
    if (day == kBlankDate) return {};
    const DateRecord d = dateOfDay(day);
    char b[16];
    std::snprintf(b, sizeof b, "%04d-%02d-%02d", static_cast<int>(d.year), d.month, d.day);
    return b;
}

// The fraction is padded to six digits before its zeros are stripped, so 250000 microseconds give
// ".25" and 50 give ".00005". With no fraction the point goes too, leaving "08:30:00".
std::string timeText(int h, int m, int s, int micros) {
    char b[32];
    std::snprintf(b, sizeof b, "%02d:%02d:%02d.%06d", h, m, s, micros);
    std::string t = b;
    while (t.back() == '0') t.pop_back();
    if (t.back() == '.') t.pop_back();
    return t;
}

// One field's value in the form both sides are compared in.
std::string canonical(const FieldEntry& e) {
    // A NULL (its fetched mark) reads as nothing, as the client shows it.
    constexpr std::uint8_t kSqlNull = 0x8;
    // Tested before the type, so a NULL of any column type ends up as the same empty text that an
    // empty client cell gives.
    if ((e.valueState & kVsBlank) || (e.kindFlags & kSqlNull)) return {};
    const std::uint32_t type = e.valueType();
    if (type & kFfNumeric) return isBlankNumber(e.numberValue()) ? std::string() : number(e.numberValue());
    if (type & kFfLogical) return e.logicalValue() ? "1" : "0";
    // The three kinds share one path: a time has no date part, a date returns before the time is
    // split, and a date-time joins both with one space. If its day is blank, only the time is
    // left.
    if (type & (kFfDate | kFfDateTime | kFfTime)) {
        std::string out = (type & kFfTime) ? std::string() : dateText(e.dayValue());
        if (type & kFfDate) return out;
        TimeRecord t;
        splitTimeValue(e.timeValue(), t);
        return (out.empty() ? "" : out + " ") + timeText(t.hour, t.minute, t.second, static_cast<int>(t.micros));
    }
    // With no type bit set the field is character text, and it is compared byte for byte.
    return e.textValue();
}

// A reference cell read as the field's type.
std::string canonical(const FieldEntry& e, const std::string& cell) {
    // An empty cell counts as NULL whatever the type; a NULL and an empty string are therefore not
    // told apart in these comparisons.
    if (cell.empty()) return {};
    const std::uint32_t type = e.valueType();
    // The cell is parsed and printed again by number(), so differences in how a client writes
    // decimals, such as "7.00" against "7", do not count.
    if (type & kFfNumeric) return number(std::strtod(cell.c_str(), nullptr));
    // The clients spell a true value differently, so three spellings become "1"; anything else
    // that is not empty counts as false.
    if (type & kFfLogical) return cell == "t" || cell == "1" || cell == "true" ? "1" : "0";
    if (type & (kFfDate | kFfDateTime | kFfTime)) {
        SqlDateTime t;
        // The returned text cannot equal a date or time, so the comparison fails and shows the
        // cell that could not be parsed.
        if (!ParseDateTimeText(cell, t)) return "unreadable " + cell;
        std::string out = (type & kFfTime) ? std::string() : dateText(dayFromYmd(t.year, t.month, t.day));
        if (type & kFfDate) return out;
        // The fraction is passed on as microseconds, the unit timeText() pads to six digits;
        // another unit would shift the digits.
        return (out.empty() ? "" : out + " ") + timeText(t.hour, t.minute, t.second, t.fraction);
    }
    // The client gives the whole text while a field holds only its width, so the cell is cut to
    // the same number of bytes before comparing. A shorter cell stays whole.
    return cell.substr(0, static_cast<std::size_t>(e.width));
}

// googletest builds a new fixture for each test and database, so every test starts with its own
// model and session. The pointer to the tables stays null until SetUp() has attached them.
struct SqlModel : ::testing::TestWithParam<SqlDatabase> {
    CKzComposite model;
    SqlTables* tables = nullptr;

    void SetUp() override {
        // This comes before the attach, so without a database nothing is connected and the pointer
        // is still null in TearDown().
        KZ_SKIP_WITHOUT_SQL_DATABASE(GetParam());
        tables = &SqlTables::attach(model);
        SqlSession& s = tables->session();
        ASSERT_EQ(s.ConnectDataSource(GetParam().dsn, false), 1) << s.lastError();
        s.SetCurrentDataSource(GetParam().dsn);
    }
    void TearDown() override {
        // googletest runs TearDown() even after a skipped or failed SetUp(), hence the null test.
        // Ending the record access here also closes a pass that a failed ASSERT left open halfway.
        if (tables) model.EndRecordAccess();
    }
    SqlSession& session() { return tables->session(); }

    // An empty name opens the result of the statement given to SetUserStatement() before. The slot
    // number is dropped, so a test that needs it, as the join test does, calls openTable() itself.
    EngineError open(std::string name) {
        int slot = -1;
        return tables->openTable(name, slot, true, nullptr);
    }
    // The match is exact in case and the first one wins whatever its table. With joined tables
    // that share a column name the slot must be compared as well. A missing name gives -1.
    int field(const std::string& name) const {
        for (std::size_t i = 0; i < model.fields.size(); ++i)
            if (model.fields[i]->name == name) return static_cast<int>(i);
        return -1;
    }
    // Every record of a pass over the open tables, in the canonical form.
    std::vector<std::vector<std::string>> records() {
        std::vector<std::vector<std::string>> out;
        // The order is fixed: evaluation order, prepared access, rewind, then reading. The checks
        // are EXPECT and not ASSERT because an ASSERT returns without a value, which a function
        // with a result does not allow.
        EXPECT_EQ(model.BuildEvaluationOrder(), nullptr);
        EXPECT_EQ(model.PrepareRecordAccess(0), EngineError::Ok);
        EXPECT_EQ(model.RewindToScopeStart(), 0) << tables->lastError();
        EngineError r = EngineError::Ok;
        for (;;) {
            // Each read is given the result of the one before. A rejected record adds no row but
            // the pass goes on, and any other result than Ok ends the loop.
            r = model.mfrdnext(nullptr, r);
            if (r == EngineError::RecordRejected) continue;
            if (r != EngineError::Ok) break;
            std::vector<std::string> row;
            // A field without a value buffer gives no cell, so a cell's place in the row equals
            // its field index only while every field before it has one.
            for (const auto& f : model.fields)
                if (f->value) row.push_back(canonical(*f));
            out.push_back(row);
        }
        // Only running out of records is a proper end; a pass broken off by an error would
        // otherwise look like a short result.
        EXPECT_EQ(r, EngineError::NoMoreRecords) << tables->lastError();
        // The pass is closed here, so a test may change the sort keys, the filter or the tables
        // and call records() again.
        model.EndRecordAccess();
        return out;
    }
    // The same query through the database's own client, read as the fields' types.
    std::vector<std::vector<std::string>> reference(const std::string& query) {
        // The cells are typed by the fields open at this moment, so this must be called before
        // ClearTableState() or another open.
        auto rows = kz::test::csvCells(test::referenceCsv(GetParam(), query));
        if (GetParam().postgres && !rows.empty()) rows.erase(rows.begin());  // psql's header line
        std::vector<const FieldEntry*> used;
        // Cells are matched to the used fields by position, so the query must select its columns
        // in field-list order.
        for (const auto& f : model.fields)
            if (f->fieldFlags & kFfUsed) used.push_back(f.get());
        for (auto& row : rows) {
            // A wrong column count is reported, and the loop below stops at the shorter of the two
            // so that neither is read past its end.
            EXPECT_EQ(row.size(), used.size());
            for (std::size_t i = 0; i < row.size() && i < used.size(); ++i) row[i] = canonical(*used[i], row[i]);
        }
        return rows;
    }
};

TEST_P(SqlModel, TablesReadAsTheClientsReadThem) {
    const struct {
        const char* table;
        const char* key;
    } cases[] = {{"customers", "cust_id"},
                 {"employees", "emp_id"},
                 {"products", "prod_id"},
                 {"orders", "order_id"},
                 {"order_lines", "order_id"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.table);
        // Each round starts from an empty model, so the table just opened is the only one whose
        // fields records() and field() see.
        model.ClearTableState();
        ASSERT_EQ(open(c.table), EngineError::Ok) << tables->lastError();
        std::vector<std::pair<int, bool>> sort = {{field(c.key), false}};
        std::string order = std::string(" order by ") + c.key;
        // An order has several lines, so order_id alone leaves their order open and the two sides
        // could differ. The line number as second key settles it.
        if (std::string(c.table) == "order_lines") {
            sort.emplace_back(field("line_no"), false);
            order += ", line_no";
        }
        tables->SetSortKeys(sort);
        const auto ours = records();
        const auto theirs = reference(std::string("select * from ") + c.table + order + ";");
        // Two empty results would compare equal, so the test first makes sure that there are rows.
        ASSERT_FALSE(ours.empty());
        ASSERT_EQ(ours.size(), theirs.size());
        for (std::size_t i = 0; i < ours.size(); ++i) ASSERT_EQ(ours[i], theirs[i]) << "row " << i;
    }
}

TEST_P(SqlModel, EveryColumnTypeBecomesItsFieldValue) {
    ASSERT_EQ(open("employees"), EngineError::Ok) << tables->lastError();
    // A type of 0 is character text: it has no type bit of its own.
    const struct {
        const char* name;
        std::uint32_t type;
    } types[] = {{"emp_id", kFfNumeric},   {"first_name", 0},      {"hired", kFfDateTime},
                 {"shift_start", kFfTime}, {"salary", kFfNumeric}, {"manager_id", kFfNumeric}};
    for (const auto& t : types) {
        const FieldEntry* e = model.GetFieldEntry(field(t.name));
        // field() gives -1 for a column that was not found; the assert stops here before the
        // entry's type is read.
        ASSERT_TRUE(e) << t.name;
        EXPECT_EQ(e->valueType(), t.type) << t.name;
    }
    // SQLite's driver gives its decimals as doubles, without a scale.
    if (GetParam().postgres) {
        EXPECT_EQ(model.GetFieldEntry(field("salary"))->decimals, 2);
    }
    model.ClearTableState();
    ASSERT_EQ(open("customers"), EngineError::Ok);
    EXPECT_EQ(model.GetFieldEntry(field("since"))->valueType(), static_cast<std::uint32_t>(kFfDate));
    // A long text is a character field cut at what its value buffer holds.
    EXPECT_EQ(model.GetFieldEntry(field("notes"))->width, 512);
    model.ClearTableState();
    ASSERT_EQ(open("products"), EngineError::Ok);
    EXPECT_EQ(model.GetFieldEntry(field("discontinued"))->valueType(), static_cast<std::uint32_t>(kFfLogical));
    EXPECT_EQ(model.GetFieldEntry(field("weight"))->valueType(), static_cast<std::uint32_t>(kFfNumeric));
}

TEST_P(SqlModel, FractionsNullsAndLongTexts) {
    ASSERT_TRUE(tables->SetUserStatement(
        "select emp_id, hired, manager_id from employees where emp_id in (1, 2, 3, 9) order by emp_id", true, nullptr));
    // The empty name opens the user statement set just above, not a table.
    ASSERT_EQ(open(""), EngineError::Ok) << tables->lastError();
    const auto ours = records();
    // The same query with a semicolon added, which the command-line client needs to end a
    // statement.
    const auto theirs =
        reference("select emp_id, hired, manager_id from employees where emp_id in (1, 2, 3, 9) order by emp_id;");
    EXPECT_EQ(ours, theirs);
    // An ASSERT, because the next lines index the rows. The ids 1, 2, 3 and 9 arrive in that
    // order, so row 3 is employee 9; column 1 is the hiring time and column 2 the manager.
    ASSERT_EQ(ours.size(), 4u);
    EXPECT_EQ(ours[0][2], "");  // the first managers have none
    EXPECT_EQ(ours[3][1], "");  // every ninth employee has no hiring time

    model.ClearTableState();
    ASSERT_TRUE(tables->SetUserStatement("select cust_id, notes from customers where cust_id <= 20 order by cust_id",
                                         true, nullptr));
    ASSERT_EQ(open(""), EngineError::Ok);
    const auto notes = records();
    // reference() cuts its cells to the field width too, so the comparison below would also pass
    // with short notes only. At least one has to fill all 512 bytes.
    bool cut = false;
    for (const auto& row : notes) cut = cut || row[1].size() == 512;
    EXPECT_TRUE(cut) << "some notes are longer than a field holds";
    EXPECT_EQ(notes, reference("select cust_id, notes from customers where cust_id <= 20 order by cust_id;"));
}

TEST_P(SqlModel, AUserStatementWithParametersAndAResultList) {
    // The list in parentheses names the result columns: the fields are Customer and Total, not
    // name and total. The text between << and >> is a parameter with 1000 as its value in the
    // statement.
    ASSERT_TRUE(tables->SetUserStatement(
        "define reportview BIG (Customer, Total) as select c.name, o.total from customers c, orders o where "
        "o.cust_id = c.cust_id and o.total > <<1000>> order by o.order_id",
        true, nullptr));
    // Given after the statement and before the open, so 19000 takes the place of 1000 in the query
    // that runs; the reference query below has the 19000 written out.
    tables->SetReplacements("<<19000>>");
    ASSERT_EQ(open(""), EngineError::Ok) << tables->lastError();
    EXPECT_EQ(model.Slot(0)->path, "BIG");
    EXPECT_GE(field("Customer"), 0);
    EXPECT_GE(field("Total"), 0);
    const auto ours = records();
    EXPECT_FALSE(ours.empty());
    EXPECT_EQ(ours, reference("select c.name, o.total from customers c, orders o where o.cust_id = c.cust_id and "
                              "o.total > 19000 order by o.order_id;"));

    // Names that repeat are refused, and nothing stays open.
    model.ClearTableState();
    // The two names differ only in case, which makes them the same field name. The message quotes
    // the first spelling.
    ASSERT_TRUE(
        tables->SetUserStatement("define reportview V (A, a) as select cust_id, name from customers", true, nullptr));
    // Takes away the replacement of the first half, since this statement has no parameter.
    tables->SetReplacements("");
    EXPECT_NE(open(""), EngineError::Ok);
    EXPECT_EQ(tables->lastError(), "Duplicate result table field name: 'A'");
    EXPECT_EQ(model.fields.size(), 0u);
    EXPECT_EQ(model.Slot(0), nullptr);
}

TEST_P(SqlModel, JoinedTablesComeInOneStatement) {
    const struct {
        const char* master;
        const char* joined;
        JoinKind kind;
        std::vector<std::string> used;  // in field-list order
        std::string filter;
        std::vector<std::pair<std::string, bool>> sort;  // "table.field"
        const char* reference;
    } cases[] = {
        {"orders",
         "customers",
         JoinKind::Inner,
         {"orders.order_id", "orders.total", "customers.name"},
         "\"orders\".\"total\" < 100",
         {{"orders.order_id", true}},
         "select o.order_id, o.total, c.name from orders o, customers c where o.cust_id = c.cust_id and o.total < "
         "100 order by o.order_id desc;"},
        // Customers without orders come once, their order blank.
        {"customers",
         "orders",
         JoinKind::LeftOuter,
         {"customers.cust_id", "customers.name", "orders.order_id"},
         "\"customers\".\"cust_id\" <= 40",
         {{"customers.cust_id", false}, {"orders.order_id", false}},
         "select c.cust_id, c.name, o.order_id from customers c left outer join orders o on o.cust_id = c.cust_id "
         "where c.cust_id <= 40 order by c.cust_id, o.order_id;"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.master);
        model.ClearTableState();
        ASSERT_EQ(open(c.master), EngineError::Ok);
        int slot = -1;
        std::string name = c.joined;
        ASSERT_EQ(tables->openTable(name, slot, true, "J"), EngineError::Ok);
        // Both tables have a cust_id, so a column is found by name and slot together. Any table
        // name other than the master's counts as the joined one.
        auto qualified = [&](const std::string& which) {
            const std::string table = which.substr(0, which.find('.')), column = which.substr(which.find('.') + 1);
            const int wantSlot = table == c.master ? 0 : slot;
            for (std::size_t i = 0; i < model.fields.size(); ++i)
                if (model.fields[i]->name == column && model.fields[i]->tableSlot == wantSlot)
                    return static_cast<int>(i);
            return -1;
        };
        // Every mark is taken off first, so that just the columns of the case are used and the
        // reference rows have as many cells as there are used fields.
        for (auto& f : model.fields) f->fieldFlags &= ~kFfUsed;
        for (const auto& u : c.used) model.GetFieldEntry(qualified(u))->fieldFlags |= kFfUsed;
        // Each pair names the master's field first and the joined table's second.
        tables->SetJoin(
            slot, c.kind, MatchKind::Exact,
            {{qualified(std::string(c.master) + ".cust_id"), qualified(std::string(c.joined) + ".cust_id")}});
        std::vector<std::pair<int, bool>> sort;
        // True means descending, as in the first case, whose reference query ends in "desc".
        for (const auto& [which, descending] : c.sort) sort.emplace_back(qualified(which), descending);
        tables->SetSortKeys(sort);
        tables->SetFilterSql(c.filter);
        const auto ours = records();
        EXPECT_FALSE(ours.empty()) << tables->lastError();
        EXPECT_EQ(ours, reference(c.reference)) << tables->BuildSelectStatement(BuildMode::Display).text;
    }
}

TEST_P(SqlModel, TextTravelsInTheAnsiPage) {
    // The statement goes out as UTF-8 and its values and names come back
    // in the ANSI page (u-umlaut 0xFC, the euro sign 0x80).
    ASSERT_TRUE(tables->SetUserStatement("select 'Z\xFCrich \x80' as \"Stra\xDF\x65\"", true, nullptr));
    ASSERT_EQ(open(""), EngineError::Ok) << tables->lastError();
    ASSERT_EQ(model.fields.size(), 1u);
    EXPECT_EQ(model.fields[0]->name, "Stra\xDF\x65");
    const auto rows = records();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][0], "Z\xFCrich \x80");
}

TEST_P(SqlModel, CalculationSqlIsTriedSortedByAndReexecuted) {
    ASSERT_EQ(open("orders"), EngineError::Ok);
    FieldEntry* calc = model.AddFieldEntry();
    ASSERT_NE(calc, nullptr);
    calc->name = "DOUBLED";
    calc->fieldFlags = kFfCalculation;
    // The entry is made by hand and belongs to no table; its value type is left for the mode 1
    // calls below to set.
    calc->tableSlot = kClassNoTable;
    // Mode 1 takes the column's type, mode 2 insists on it. (SQLite's
    // driver calls every computed column text: a plain column shows both.)
    EXPECT_EQ(tables->TestCalculationSql("\"order_date\"", *calc, 1, false), 0) << tables->lastError();
    EXPECT_EQ(calc->valueType(), static_cast<std::uint32_t>(kFfDate));
    EXPECT_EQ(tables->TestCalculationSql("\"total\"", *calc, 1, false), 0);
    EXPECT_EQ(calc->valueType(), static_cast<std::uint32_t>(kFfNumeric));
    // Rests on the call before, which left the entry numeric: emp_id is numeric and passes, while
    // the date in the next call is refused with 1.
    EXPECT_EQ(tables->TestCalculationSql("\"emp_id\"", *calc, 2, false), 0);
    EXPECT_EQ(tables->TestCalculationSql("\"order_date\"", *calc, 2, false), 1);
    EXPECT_EQ(tables->TestCalculationSql("no_such_column + 1", *calc, 2, false), 1);
    EXPECT_EQ(tables->lastError().rfind("DB access: ", 0), 0u) << tables->lastError();
    // The text has to give a single column; a list of two is refused even though each part is
    // valid SQL.
    EXPECT_EQ(tables->TestCalculationSql("1, 2", *calc, 2, false), 1);

    // The statement sorts by the calculation's SQL text.
    tables->SetCalculationSql(*calc, "(0 - \"total\")", false);
    // The calculation is only a sort key here and not a column of the report.
    calc->fieldFlags &= ~kFfUsed;
    // Many orders may share a total, and order_id as second key keeps their order the same in both
    // passes. The last check needs that when it compares with the first row.
    tables->SetSortKeys({{model.GetFieldIndex(calc), false}, {field("order_id"), false}});
    const auto ours = records();
    ASSERT_EQ(ours.size(), 2000u) << tables->BuildSelectStatement(BuildMode::Display).text;
    // The field index is used as the column index of the rows too, which needs a value buffer in
    // every field before this one.
    const int total = field("total");
    for (std::size_t i = 1; i < ours.size(); ++i)
        ASSERT_GE(std::stod(ours[i - 1][static_cast<std::size_t>(total)]),
                  std::stod(ours[i][static_cast<std::size_t>(total)]))
            << "row " << i;

    // Run again from its first row, bindings kept.
    EXPECT_FALSE(tables->ReexecuteQuery());  // nothing open
    // records() closed its own pass, so a new one is opened for the repeated run.
    ASSERT_EQ(model.PrepareRecordAccess(0), EngineError::Ok);
    ASSERT_EQ(model.RewindToScopeStart(), 0);
    EngineError r = EngineError::Ok;
    // Three reads move well past the first row. Without them the check below could not tell a
    // restarted query from one that had just gone on.
    for (int i = 0; i < 3; ++i) ASSERT_EQ(r = model.mfrdnext(nullptr, r), EngineError::Ok);
    ASSERT_TRUE(tables->ReexecuteQuery()) << tables->lastError();
    ASSERT_EQ(model.mfrdnext(nullptr, EngineError::Ok), EngineError::Ok);
    EXPECT_EQ(canonical(*model.GetFieldEntry(total)), ours[0][static_cast<std::size_t>(total)]);
    model.EndRecordAccess();
}

TEST_P(SqlModel, ARowLimitAndTheTableList) {
    ASSERT_EQ(open("orders"), EngineError::Ok);
    tables->SetMaxRows(7);
    // The limit needs a fixed order, or the seven rows could be any seven on either side.
    tables->SetSortKeys({{field("order_id"), false}});
    EXPECT_EQ(records(), reference("select * from orders order by order_id limit 7;"));

    ASSERT_EQ(session().DBItables(""), 0);
    std::vector<std::string> names;
    // The columns are bound before the first fetch, as each fetch fills the bound buffers. In the
    // ODBC table list the third column is the table's name.
    session().statement()->bindAllAsText(129, nullptr);
    while (session().DBIfetchNextRecord() == 0) names.emplace_back(session().statement()->data(3));
    // Each name is looked up on its own, since the list may hold other tables and its order does
    // not matter.
    for (const char* t : {"customers", "employees", "order_lines", "orders", "products"})
        EXPECT_NE(std::find(names.begin(), names.end(), t), names.end()) << t;
    EXPECT_FALSE(session().current()->driverDescription.empty());
}

TEST_P(SqlModel, ReportStatementsOnlyRead) {
    // The connection refuses to write, whatever reaches it.
    std::string error;
    EXPECT_NE(session().DBIexecSQL("delete from order_lines", &error), 0);
    EXPECT_NE(error.find("DB access: "), std::string::npos);
    EXPECT_EQ(test::referenceCsv(GetParam(), "select count(*) from order_lines;").find("0\n"), std::string::npos);
    // Report files may not hand over anything but a SELECT.
    EXPECT_FALSE(tables->SetUserStatement("delete from orders", true, &error));
    // Starting with a SELECT is not enough: a second statement after the semicolon gets the whole
    // text refused.
    EXPECT_FALSE(tables->SetUserStatement("select * from orders; delete from orders", true, &error));
    EXPECT_FALSE(tables->SetAdditionalCondition("1 = 1; delete from orders", &error));
    // A trailing comment mark would swallow whatever follows the condition on its line, so it is
    // refused like the semicolon above.
    EXPECT_FALSE(tables->SetAdditionalCondition("1 = 1 --", &error));
}

TEST_P(SqlModel, ARefusedStatementIsReportedWhileStatusIsSuppressed) {
    std::vector<std::string> shown;
    // The handler keeps a reference to the local list, so the earlier handler must be back in
    // place before this function returns.
    const MessageHandler before = setMessageHandler([&](int, std::string_view text) {
        shown.emplace_back(text);
        return static_cast<int>(kIdOk);
    });
    // The flag changes only the return value: the same failing statement gives 0 with it and 1
    // without, and the message is shown both times, hence two texts.
    session().suppressStatementStatus = true;
    EXPECT_EQ(session().DBIexecSQL("select * from no_such_table"), 0);
    session().suppressStatementStatus = false;
    EXPECT_EQ(session().DBIexecSQL("select * from no_such_table"), 1);
    // Put back before the first ASSERT, which may leave the function early.
    setMessageHandler(before);
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].rfind("DB access: ", 0), 0u);
}

TEST_P(SqlModel, ConnectionsAndLogonValues) {
    SqlSession& s = session();
    EXPECT_EQ(s.ConnectDataSource(GetParam().dsn, false), 1);  // already open: nothing new
    // Connecting the same data source twice succeeds and adds no second connection.
    EXPECT_EQ(s.GetConnectionCount(), 1);
    EXPECT_EQ(s.ConnectDataSource("KzNoSuchSource", false), 0);
    EXPECT_NE(s.lastError().find("KzNoSuchSource"), std::string::npos);
    // In ODBC connect text the DRIVER keyword picks the driver library to load, so a suffix that
    // carries it is refused.
    EXPECT_FALSE(s.SetConnectSuffix("X=1;DRIVER=/tmp/evil.so"));
    EXPECT_FALSE(s.current()->platformSection.empty());
    EXPECT_EQ(s.GetIdentifierQuote(), "\"");

    // A password reaches the driver and is kept nowhere.
    SqlSession other(test::supportFilePath());
    other.SetLogonUserName(GetParam().postgres ? "" : "someone");
    // In connect text a semicolon separates keywords, so this value tests that a password holding
    // one still stays a single value and the connect succeeds.
    other.SetLogonPassword("s3cret;DRIVER=x");
    ASSERT_EQ(other.ConnectDataSource(GetParam().dsn, false), 1) << other.lastError();
    other.SetCurrentDataSource(GetParam().dsn);
    EXPECT_EQ(other.current()->connectString.find("s3cret"), std::string::npos);
    // Neither the password's text, checked above, nor its keyword may be left in the text that is
    // kept.
    EXPECT_EQ(other.GetConnectStringWithoutLogon().find("PWD"), std::string::npos);
    EXPECT_TRUE(other.DisconnectDataSource(GetParam().dsn));
    EXPECT_EQ(other.current(), nullptr);
}

// A text query goes to the data source only as an equality with a plain
// text, folded by LOWER as the report ignores case, its quote doubled by
// our layer; one with a blank stays with the engine; "is null" goes as it
// stands (the fetched NULL marks the value for the engine's own test). The
// rows are what the database gives for the same question.
TEST_P(SqlModel, FilterSqlTextsAndNulls) {
    ASSERT_EQ(open("customers"), EngineError::Ok);
    const int city = field("city"), id = field("cust_id");
    // Two fields stay used, in the order the reference queries select them: the id, then the city.
    for (auto& f : model.fields) f->fieldFlags &= ~kFfUsed;
    model.GetFieldEntry(id)->fieldFlags |= kFfUsed;
    model.GetFieldEntry(city)->fieldFlags |= kFfUsed;
    tables->SetSortKeys({{id, false}});
    model.compare.caseCombined = 1;
    // Operator 1 goes out as an equality and 13 as "is null", which takes no value.
    struct Case {
        std::uint8_t op;
        const char* value;
        const char* inStatement;  // nullptr: no condition goes
        const char* reference;
    } cases[] = {
        {1, "o'FALLON", "lower(\"customers\".\"city\") = 'o''fallon'",
         "select cust_id, city from customers where city = 'O''Fallon' order by cust_id;"},
        {1, "Hill Valley", nullptr, "select cust_id, city from customers where city = 'Hill Valley' order by cust_id;"},
        {13, nullptr, "\"customers\".\"city\" is null",
         "select cust_id, city from customers where city is null order by cust_id;"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value ? c.value : "is null");
        // The code is written in the order field, operator, value if there is one, end, finish;
        // take() then hands it to the model's query.
        QueryCodeWriter w;
        w.field(city);
        w.op(c.op);
        if (c.value) w.text(c.value, false);
        w.end();
        w.finish();
        ASSERT_TRUE(model.query.code.assign(w.take()));
        const std::string statement = tables->BuildSelectStatement(BuildMode::Display).text;
        // Here the statement must have no condition at all. The rows are not compared, and the
        // loop goes on to the next case.
        if (!c.inStatement) {
            // (the report run's own test of the query keeps its rows)
            EXPECT_EQ(statement.find("where"), std::string::npos) << statement;
            continue;
        }
        EXPECT_NE(statement.find(c.inStatement), std::string::npos) << statement;
        // The data source alone gives the rows: the whole query went.
        const auto ours = records();
        ASSERT_FALSE(ours.empty());
        EXPECT_EQ(ours, reference(c.reference));
    }
    model.query.code.clear();
}

// Each test above runs once for every database listed, and the database's name becomes part of the
// test's name, so a failure shows which one it was.
INSTANTIATE_TEST_SUITE_P(Databases, SqlModel, ::testing::ValuesIn(test::sqlDatabases()),
                         [](const auto& info) { return info.param.name(); });

}  // namespace
}  // namespace kz::sql
