// The SQL edition's choices of a data source and a table: the lists read
// from a real SQLite data source of the test's own, the choice made
// through the chooser seam, and the entries without windows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "document/report_codec.h"
#include "platform/dynlib/dynlib.h"
#include "platform/storage/compound_file.h"
#include "runapi/kzrpt.h"
#include "runapi/runtime_session.h"
#include "runapi/sql_choices.h"
#include "tests/document/report_file.h"
#include "tests/support/test_support.h"

namespace kz::runapi {
namespace {

// Picks the item named, after noting what it was offered; or cancels.
struct ScriptedChooser : ReportChooser {
    std::string answer;
    std::vector<std::string> offered;
    ListChoice chooseItem(const std::string&, const std::string&, const std::vector<std::string>& items) override {
        offered = items;
        if (answer.empty()) return {ReportChoice::Kind::Cancelled, {}};
        return {ReportChoice::Kind::Chosen, answer};
    }
};

struct SqlChoices : ::testing::Test {
    test::TempDir dir;
    void SetUp() override {
        ASSERT_EQ(std::system(("'" + (test::sourceFolder() / "scripts" / "sample-sql").string() + "' '" +
                               dir.path().string() + "' > /dev/null")
                                  .c_str()),
                  0);
        setenv("ODBCSYSINI", dir.path().c_str(), 1);
        setenv("ODBCINI", (dir / "odbc.ini").c_str(), 1);
        setenv("KZ_KQDSQL_INI", (test::sourceFolder() / "resources" / "sql" / "kqdsql.ini").c_str(), 1);
        doc::ReportContent c;
        c.sqlEdition = true;
        doc::SqlTableSource source;
        source.dataSource = "KzSample";
        c.masterSource = source;
        c.masterPath = "orders";
        ASSERT_NO_FATAL_FAILURE(kz::test::writeReportFile(dir / "orders.kqd", c));
    }
};

TEST_F(SqlChoices, DataSourcesAndTablesOfARealDataSource) {
    const auto sources = dataSourceList();
    EXPECT_NE(std::find(sources.begin(), sources.end(), "KzSample"), sources.end());
    std::string error;
    const auto listing = tableList("KzSample", "", "", &error);
    ASSERT_TRUE(listing) << error;
    EXPECT_EQ(listing->tables, std::vector<std::string>{"orders"});
    EXPECT_FALSE(tableList("NoSuchSource", "", "", &error));
    EXPECT_NE(error.find("NoSuchSource"), std::string::npos) << error;

    RuntimeSession session(true, test::buildFolder() / "bin");
    ScriptedChooser chooser;
    session.setChooser(&chooser);
    const std::int32_t h = session.open("test", "", (dir / "orders.kqd").string(), "", "");
    ASSERT_NE(h, 0) << session.errorOf(0).text;
    // The report's own data source when none is named.
    std::string source, table, database;
    chooser.answer = "orders";
    ASSERT_TRUE(session.chooseTable(h, source, &table, &database)) << session.errorOf(h).text;
    EXPECT_EQ(source, "KzSample");
    EXPECT_EQ(table, "orders");
    EXPECT_EQ(chooser.offered, std::vector<std::string>{"orders"});
    chooser.answer.clear();
    EXPECT_FALSE(session.chooseDataSource(h, &source));
    EXPECT_EQ(session.errorOf(h).errorClass, 'C');
    EXPECT_NE(std::find(chooser.offered.begin(), chooser.offered.end(), "KzSample"), chooser.offered.end());
    source = "NoSuchSource";
    EXPECT_FALSE(session.chooseTable(h, source, &table, &database));
    EXPECT_EQ(session.errorOf(h).errorClass, 'L');
}

TEST_F(SqlChoices, TheEntriesWithoutWindowsChooseNothing) {
    using Choose = std::int16_t (*)(std::int32_t, char*, std::int32_t);
    using ChooseTable = std::int16_t (*)(std::int32_t, char*, std::int32_t, char*, std::int32_t, char*, std::int32_t);
    using Error = std::int16_t (*)(std::int32_t, char*, std::int32_t, char*);
    for (const char* file : {"libkqrpt32.so", "libkzrpt32.so"}) {
        SCOPED_TRACE(file);
        const bool sql = std::string(file) == "libkqrpt32.so";
        std::string error;
        auto lib = dynlib::Library::openByPath(test::moduleFolder() / file, &error);
        ASSERT_TRUE(lib) << error;
        char library[KZRPT_NAME_SIZE] = {}, report[KZRPT_NAME_SIZE] = {};
        std::string(dir / (sql ? "orders.kqd" : "none")).copy(report, sizeof report - 1);
        std::int32_t h = 0;
        if (sql) {
            h = lib->function<kqrpt_chooseReport_fn>("chooseReport")("t", library, sizeof library, report,
                                                                     sizeof report, "", "", nullptr, 0);
            ASSERT_NE(h, 0);
        }
        char buffer[KZRPT_SQL_NAME_SIZE] = "x", ds[KZRPT_SQL_NAME_SIZE] = {}, db[KZRPT_SQL_NAME_SIZE] = {};
        char text[KZRPT_ERROR_SIZE], cls = 0;
        EXPECT_EQ(lib->function<Choose>("chooseDataSource")(h, buffer, sizeof buffer), 0);
        lib->function<Error>("getErrorInfo")(h, text, sizeof text, &cls);
        // No windows in the SQL edition; a call the Xbase edition does not
        // have (or a handle it does not hold) in the other.
        EXPECT_EQ(cls, sql ? 'S' : 'R') << text;
        EXPECT_EQ(lib->function<ChooseTable>("chooseTable")(h, buffer, sizeof buffer, ds, sizeof ds, db, sizeof db), 0);
        EXPECT_EQ(std::string(buffer), "x");
        // The data sources are offered without a report too (the caller's
        // report did not open): the chooser is reached.
        if (sql) {
            EXPECT_EQ(lib->function<Choose>("chooseDataSource")(0, buffer, sizeof buffer), 0);
            lib->function<Error>("getErrorInfo")(0, text, sizeof text, &cls);
            EXPECT_EQ(cls, 'S') << text;
            EXPECT_EQ(std::string(buffer), "x");
        }
    }
}

}  // namespace
}  // namespace kz::runapi
