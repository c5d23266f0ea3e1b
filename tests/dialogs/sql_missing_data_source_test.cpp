// The SQL designer over the test PostgreSQL server: a master table named
// with its owner (or database and owner, or quoted) takes its alias from
// its own name; and a report whose data source this machine lacks: Cancel
// keeps the open report and connects nothing, OK writes a data source the
// driver reads (its own keys) that reaches the same server, and the report
// opens and runs.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "document/kz_doc.h"
#include "model/composite.h"
#include "model/table_slot.h"
#include "platform/dialogs/message_sink.h"
#include "run/output/recording_output.h"
#include "run/pass/report_run.h"
#include "run/pass/run_from_document.h"
#include "sql/sql_tables.h"
#include "tests/dialogs/dialogs_test_support.h"
#include "tests/sql/sql_databases.h"
#include "tests/support/test_support.h"

namespace kz::sqldlg {
namespace {

const test::SqlDatabase kPg{"KzOrdersPg", true};

std::string serverUser() { return getuid() == 0 ? "nobody" : test::commandOutput("id -un | tr -d '\\n'"); }

// A document over a SQL record model.
struct SqlReport {
    CKzComposite model;
    sql::SqlTables& tables = sql::SqlTables::attach(model);
    CKzDoc doc;
    SqlReport() {
        doc.edition = Edition::Sql;
        doc.SetRecordModel(&model, nullptr);
        model.host = &doc;
    }
    // A new report over a master table of the data source.
    void openMaster(const std::string& dataSource, std::string table) {
        sql::SqlSession& s = tables.session();
        ASSERT_EQ(s.ConnectDataSource(dataSource, false), 1) << s.lastError();
        s.SetCurrentDataSource(dataSource);
        doc.NewEmptyReport();
        int master = -1;
        ASSERT_EQ(model.source().openTable(table, master, true, nullptr), EngineError::Ok) << tables.lastError();
    }
};

struct PgReports : ::testing::Test {
    std::vector<std::string> asked;
    int answer = kIdOk;
    MessageHandler previous;
    void SetUp() override {
        KZ_SKIP_WITHOUT_SQL_DATABASE(kPg);
        fields::test::useSourceTemplates();
        previous = setMessageHandler([this](int, std::string_view t) {
            asked.emplace_back(t);
            return answer;
        });
    }
    void TearDown() override {
        if (previous) setMessageHandler(previous);
    }
};

TEST_F(PgReports, TheMasterAliasIsTheTablesOwnName) {
    const struct {
        const char* table;
        const char* alias;
    } cases[] = {
        {"public.orders", "orders"},
        {"orders.public.customers", "customer"},  // database, owner, table (8 characters at most)
        {"\"public\".\"products\"", "products"},
    };
    for (const auto& c : cases) {
        SqlReport r;
        ASSERT_NO_FATAL_FAILURE(r.openMaster(kPg.dsn, c.table)) << c.table;
        ASSERT_NE(r.model.Slot(0), nullptr);
        EXPECT_EQ(r.model.Slot(0)->alias, c.alias) << c.table;
    }
}

TEST_F(PgReports, AMissingDataSourceIsMadeWithTheDriversOwnKeysOrNothingHappens) {
    test::TempDir dir;
    const std::string ini = (dir / "odbc.ini").string();
    const std::string socket = test::sqlFixtureFolder() + "/pg";
    // The data source the report is made on, in the user's own odbc.ini;
    // the user's name as the environment gives it: the report holds no logon.
    test::writeFile(ini, "[KzAway]\nDriver=PostgreSQL Unicode\nServername=" + socket +
                             "\nDatabase=orders\nUsername=" + serverUser() + "\n");
    const test::OdbcIniForTest privateIni(ini, serverUser());
    const std::string file = (dir / "away.kqd").string();
    {
        SqlReport made;
        ASSERT_NO_FATAL_FAILURE(made.openMaster("KzAway", "public.orders"));
        ASSERT_EQ(made.doc.BuildInstantReport(), Outcome::Done);
        ASSERT_EQ(made.doc.SaveReportFile(file), Outcome::Done);
    }
    // This machine has no such data source.
    test::writeFile(ini, "");

    SqlReport open;
    ASSERT_NO_FATAL_FAILURE(open.openMaster(kPg.dsn, "public.customers"));
    ASSERT_EQ(open.doc.BuildInstantReport(), Outcome::Done);
    open.doc.reportOpen = true;
    asked.clear();

    // Cancel: nothing written, nothing connected, the open report stays.
    answer = kIdCancel;
    EXPECT_EQ(open.doc.OpenReportFile(file), Outcome::Declined);
    EXPECT_EQ(asked, std::vector<std::string>{"Datasource 'KzAway' does not exist. Would you like to create it?"});
    EXPECT_EQ(test::readFile(ini), "");
    EXPECT_FALSE(open.tables.session().IsConnected("KzAway"));
    EXPECT_TRUE(open.doc.reportOpen);
    ASSERT_NE(open.model.Slot(0), nullptr);
    EXPECT_EQ(open.model.Slot(0)->path, "public.customers");

    // OK: the driver's own keys, the same server; the report opens.
    answer = kIdOk;
    asked.clear();
    ASSERT_EQ(open.doc.OpenReportFile(file), Outcome::Done) << testing::PrintToString(asked);
    const std::string written = test::readFile(ini);
    EXPECT_NE(written.find("Servername=" + socket), std::string::npos) << written;
    EXPECT_EQ(written.find("SERVER="), std::string::npos) << written;
    EXPECT_EQ(open.tables.session().GetCurrentDataSource(), "KzAway");
    EXPECT_EQ(open.model.Slot(0)->path, "public.orders");
    EXPECT_EQ(open.model.Slot(0)->alias, "orders");

    // And runs: every order printed.
    run::RecordingOutput out;
    run::DocumentRun prepared;
    std::string error;
    ASSERT_TRUE(run::prepareDocumentRun(open.doc, open.model, prepared, &error)) << error;
    run::ReportRun report(prepared.layout, prepared.fields, *prepared.source, out, prepared.settings);
    ASSERT_EQ(report.RunReport(), run::kRunning);
    out.endOutput(run::kRunning);
    sql::SqlSession& s = open.tables.session();
    ASSERT_EQ(s.DBIexecSQL("select count(*) from orders"), 0);
    s.statement()->bindAllAsText(32, nullptr);
    ASSERT_EQ(s.DBIfetchNextRecord(), 0);
    const int orders = std::atoi(s.statement()->data(1));
    s.EndStatement();
    EXPECT_GT(orders, 0);
    EXPECT_EQ(report.recordsPrinted(), orders);
}

}  // namespace
}  // namespace kz::sqldlg
