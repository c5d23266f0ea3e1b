// The sample report's SQL twin: the sample rows copied into an SQLite data
// source, the twin definition made into a report of the SQL edition by
// kzsample, and kqdrun running it unattended prints and exports what
// kzdrun does with the table report; the run's keys reach the statement.
// Also the SQL viewer's own switches.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/support/test_support.h"

namespace kz::test {
namespace {

std::filesystem::path sourceDir() { return kz::test::sourceFolder(); }
std::string program(const char* name) {
    return (std::filesystem::path(kz::test::buildFolder()) / "bin" / name).string();
}

struct SqlSampleRun : ::testing::Test {
    TempDir dir;
    std::string odbc;  // the environment naming the sample's data source

    void SetUp() override {
        const std::filesystem::path sql = dir / "sample-sql";
        ASSERT_EQ(std::system(
                      ("'" + (sourceDir() / "scripts" / "sample-sql").string() + "' '" + sql.string() + "' > /dev/null")
                          .c_str()),
                  0);
        odbc = "ODBCSYSINI='" + sql.string() + "' ODBCINI='" + (sql / "odbc.ini").string() + "' ";
        std::filesystem::copy_file(sourceDir() / "samples" / "orders.dbf", dir / "orders.dbf");
        std::filesystem::copy_file(sourceDir() / "samples" / "orders.spt", dir / "orders.spt");
        std::filesystem::copy_file(sourceDir() / "samples" / "orders-sql.spt", dir / "orders-sql.spt");
        ASSERT_EQ(make("orders.spt", "orders.kzd"), 0);
        ASSERT_EQ(make("orders-sql.spt", "orders.kqd"), 0) << readFile(dir / "make.txt");
    }
    int make(const char* definition, const char* report) const {
        return std::system((odbc + "'" + program("kzsample") + "' '" + (dir / definition).string() + "' '" +
                            (dir / report).string() + "' > '" + (dir / "make.txt").string() + "' 2>&1")
                               .c_str());
    }
    // Runs a viewer on keys (or switches) in the folder; its exit status.
    int run(const char* viewer, const std::string& keys, const std::string& options = {}) const {
        writeFile(dir / "keys.txt", keys);
        std::filesystem::create_directories(dir / "run");
        const std::string env = odbc + "QT_QPA_PLATFORM=offscreen XDG_CONFIG_HOME='" + (dir / "config").string() +
                                "' XDG_RUNTIME_DIR='" + (dir / "run").string() + "' ";
        const int status = std::system(("cd '" + dir.path().string() + "' && " + env + program(viewer) + " " + options +
                                        (keys.empty()                      ? ""
                                         : options.empty()                 ? " keys.txt"
                                         : viewer == std::string("kqdrun") ? " /TTkeys.txt"
                                                                           : " /Tkeys.txt") +
                                        " > log.txt 2>&1")
                                           .c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::string keys(const char* report, const std::string& printer, const std::string& out) const {
        return "RI_REPORT=" + (dir / report).string() + "\nRI_PRINTER=" + printer + "\nRI_OUTFILE=" + out +
               "\nRI_DISPERR=N\n";
    }
    std::string pdfText(const std::string& pdf) const { return commandOutput("pdftotext -layout '" + pdf + "' -"); }
};

TEST_F(SqlSampleRun, TheSqlTwinPrintsAndExportsAsTheTableReportDoes) {
    // No logon and no password in the report of the SQL edition.
    const std::string bytes = readFile(dir / "orders.kqd");
    EXPECT_NE(bytes.find("KzSample"), std::string::npos);
    const std::string pdfKeys = "0\nRI_WPTR=K&Z PDF Export";
    ASSERT_EQ(run("kzdrun", keys("orders.kzd", pdfKeys, (dir / "table.pdf").string())), 0) << readFile(dir / "log.txt");
    ASSERT_EQ(run("kqdrun", keys("orders.kqd", pdfKeys, (dir / "sql.pdf").string())), 0)
        << readFile(dir / "log.txt") << readFile(dir / "kqdrun.out");
    // The SQL viewer's run status: its own file and header.
    EXPECT_EQ(readFile(dir / "kqdrun.out").rfind("[KQD Runtime output]\r\nRO_ECODE=", 0), 0u)
        << readFile(dir / "kqdrun.out");
    const std::string table = pdfText((dir / "table.pdf").string());
    EXPECT_NE(table.find("16641.05"), std::string::npos) << table;
    EXPECT_EQ(pdfText((dir / "sql.pdf").string()), table);

    ASSERT_EQ(run("kzdrun", keys("orders.kzd", "CSV", (dir / "table.csv").string())), 0) << readFile(dir / "log.txt");
    ASSERT_EQ(run("kqdrun", keys("orders.kqd", "CSV", (dir / "sql.csv").string())), 0) << readFile(dir / "log.txt");
    EXPECT_EQ(readFile(dir / "sql.csv"), readFile(dir / "table.csv"));
}

TEST_F(SqlSampleRun, RunKeysReachTheStatement) {
    // RI_WHERE keeps the rows the table report's run filter keeps.
    const std::string csvKeys = keys("orders.kqd", "CSV", (dir / "where.csv").string());
    ASSERT_EQ(run("kqdrun", csvKeys + "RI_WHERE=QTY > 10\n"), 0) << readFile(dir / "log.txt");
    ASSERT_EQ(
        run("kzdrun", keys("orders.kzd", "CSV", (dir / "filter.csv").string()) + "RI_QUERY=O\nRI_FILTER=QTY > 10\n"), 0)
        << readFile(dir / "log.txt");
    const std::string rows = readFile(dir / "where.csv");
    EXPECT_EQ(rows, readFile(dir / "filter.csv"));
    EXPECT_EQ(std::count(rows.begin(), rows.end(), '\n'), 7) << rows;

    // A condition that could end the statement is refused, nothing written.
    EXPECT_NE(run("kqdrun",
                  keys("orders.kqd", "CSV", (dir / "bad.csv").string()) + "RI_WHERE=QTY > 10; delete from orders\n"),
              0);
    EXPECT_FALSE(std::filesystem::exists(dir / "bad.csv"));

    // RI_DSOURCE reads another data source: one that is not there fails.
    EXPECT_NE(run("kqdrun", keys("orders.kqd", "CSV", (dir / "other.csv").string()) + "RI_DSOURCE=KzNoSuchSource\n"),
              0);
    EXPECT_FALSE(std::filesystem::exists(dir / "other.csv"));
    ASSERT_EQ(run("kqdrun", keys("orders.kqd", "CSV", (dir / "same.csv").string()) + "RI_DSOURCE=KzSample\n"), 0)
        << readFile(dir / "log.txt");
    const std::string all = readFile(dir / "same.csv");
    EXPECT_EQ(std::count(all.begin(), all.end(), '\n'), 13) << all;  // the names and every record
}

// A text report definition runs as its report does: connected to the data
// source the definition names, or to the run's RI_DSOURCE in its place.
TEST_F(SqlSampleRun, ATextDefinitionConnectsBeforeItsMasterTableOpens) {
    ASSERT_EQ(run("kqdrun", keys("orders.kqd", "CSV", (dir / "report.csv").string())), 0) << readFile(dir / "log.txt");
    ASSERT_EQ(run("kqdrun", keys("orders-sql.spt", "CSV", (dir / "definition.csv").string())), 0)
        << readFile(dir / "kqdrun.out");
    EXPECT_EQ(readFile(dir / "definition.csv"), readFile(dir / "report.csv"));
    EXPECT_NE(run("kqdrun", keys("orders-sql.spt", "CSV", (dir / "none.csv").string()) + "RI_DSOURCE=KzNoSuchSource\n"),
              0);
    EXPECT_NE(readFile(dir / "kqdrun.out").find("Unable to connect with datasource KzNoSuchSource"), std::string::npos)
        << readFile(dir / "kqdrun.out");
    EXPECT_FALSE(std::filesystem::exists(dir / "none.csv"));
}

// The edition's own functions through a real run: ISNULL sees the NULL the
// data source gave, LIKE matches with the edition's '%' and '_', KZ gives
// its argument.
TEST_F(SqlSampleRun, TheSqlFunctionsEvaluateInARun) {
    const std::filesystem::path db = dir / "sample-sql" / "orders.sqlite";
    ASSERT_EQ(
        std::system(("sqlite3 '" + db.string() + "' \"update orders set ordered = NULL where qty = 25\"").c_str()), 0);
    writeFile(dir / "functions.spt",
              "[Report]\nMasterTable=orders\nDataSource=KzSample\n\n[Record]\n"
              "CharField=CUSTOMER,F,0.3\n"
              "CalcNum=Blank,F,2.6,0,,1,0,0,\"IIF(ISNULL(ORDERED),1,0)\"\n"
              "CalcNum=Named,F,3.0,0,,1,0,0,\"IIF(LIKE('%er_n%',CUSTOMER),1,0)\"\n"
              "CalcNum=Twice,F,3.5,0,,4,0,0,\"KZ(QTY*2)\"\n");
    ASSERT_EQ(make("functions.spt", "functions.kqd"), 0) << readFile(dir / "make.txt");
    ASSERT_EQ(run("kqdrun", keys("functions.kqd", "CSV", (dir / "functions.csv").string())), 0)
        << readFile(dir / "log.txt") << readFile(dir / "kqdrun.out");
    const std::string csv = readFile(dir / "functions.csv");
    auto row = [&](const char* customer) {
        const std::size_t at = csv.find(customer);
        return at == std::string::npos ? std::string() : csv.substr(at, csv.find('\n', at) - at);
    };
    EXPECT_EQ(row("Lakeside Books"), "Lakeside Books\",1,0,50\r") << csv;
    EXPECT_EQ(row("Kettering Motors"), "Kettering Motors\",0,1,4\r") << csv;
    EXPECT_EQ(row("Greenfield Farms"), "Greenfield Farms\",0,0,6\r") << csv;
}

// A report that reads no field (texts only) still sends a statement the
// data source takes: the master table's first column is selected.
TEST_F(SqlSampleRun, AReportThatReadsNoFieldRunsOverEveryRecord) {
    writeFile(dir / "texts.spt",
              "[Report]\nMasterTable=orders\nDataSource=KzSample\n\n[Record]\nTextField=\"row\",F,0,0\n");
    ASSERT_EQ(make("texts.spt", "texts.kqd"), 0) << readFile(dir / "make.txt");
    // The export refuses a line without fields; the data source is read.
    run("kqdrun", keys("texts.kqd", "CSV", (dir / "texts.csv").string()));
    EXPECT_EQ(readFile(dir / "kqdrun.out").find("Cannot read database"), std::string::npos)
        << readFile(dir / "kqdrun.out");
    ASSERT_EQ(run("kqdrun", keys("texts.kqd", "0\nRI_WPTR=K&Z PDF Export", (dir / "texts.pdf").string())), 0)
        << readFile(dir / "log.txt") << readFile(dir / "kqdrun.out");
    EXPECT_NE(readFile(dir / "kqdrun.out").find("RO_ECODE=N"), std::string::npos) << readFile(dir / "kqdrun.out");
    // One line for each of the sample's twelve orders.
    const std::string text = pdfText((dir / "texts.pdf").string());
    std::size_t rows = 0;
    for (std::size_t at = text.find("row"); at != std::string::npos; at = text.find("row", at + 1)) ++rows;
    EXPECT_EQ(rows, 12u) << text;
}

// RI_DB reads the report from another database of its data source (one
// that is not there fails, and is not made); RI_ALIASn names another table
// for an alias. Each prints the rows the same condition keeps.
TEST_F(SqlSampleRun, DatabaseAndTableOverrides) {
    const std::filesystem::path db = dir / "sample-sql" / "orders.sqlite";
    std::filesystem::copy_file(db, dir / "archive.sqlite");
    ASSERT_EQ(
        std::system(("sqlite3 '" + (dir / "archive.sqlite").string() +
                     "' 'delete from orders where qty <= 10' && sqlite3 '" + db.string() +
                     "' 'create table big_orders (CUSTOMER VARCHAR(20), CITY VARCHAR(14), ORDERED DATE, QTY INTEGER, "
                     "AMOUNT NUMERIC(10,2)); insert into big_orders select * from orders where qty > 10'")
                        .c_str()),
        0);
    ASSERT_EQ(run("kqdrun", keys("orders.kqd", "CSV", (dir / "where.csv").string()) + "RI_WHERE=QTY > 10\n"), 0)
        << readFile(dir / "log.txt");
    const std::string expected = readFile(dir / "where.csv");
    ASSERT_EQ(std::count(expected.begin(), expected.end(), '\n'), 7) << expected;

    ASSERT_EQ(run("kqdrun", keys("orders.kqd", "CSV", (dir / "db.csv").string()) +
                                "RI_DB=" + (dir / "archive.sqlite").string() + "\n"),
              0)
        << readFile(dir / "log.txt");
    EXPECT_EQ(readFile(dir / "db.csv"), expected);
    EXPECT_NE(run("kqdrun", keys("orders.kqd", "CSV", (dir / "none.csv").string()) +
                                "RI_DB=" + (dir / "none.sqlite").string() + "\n"),
              0);
    EXPECT_FALSE(std::filesystem::exists(dir / "none.sqlite"));
    EXPECT_FALSE(std::filesystem::exists(dir / "none.csv"));

    ASSERT_EQ(run("kqdrun", keys("orders.kqd", "CSV", (dir / "alias.csv").string()) + "RI_ALIAS1=orders=big_orders\n"),
              0)
        << readFile(dir / "log.txt");
    EXPECT_EQ(readFile(dir / "alias.csv"), expected);
    // No alias: refused.
    EXPECT_NE(run("kqdrun", keys("orders.kqd", "CSV", (dir / "bad.csv").string()) + "RI_ALIAS1=big_orders\n"), 0);
    EXPECT_FALSE(std::filesystem::exists(dir / "bad.csv"));
}

// The report's date field, now a date-time column of the data source:
// DatetimeCompatibility 0 reads it as a date again (the same rows as
// before), 3 keeps it a date-time field; either way the report reads.
TEST_F(SqlSampleRun, ADateFieldMetByADatetimeColumn) {
    ASSERT_EQ(run("kqdrun", keys("orders.kqd", "CSV", (dir / "before.csv").string())), 0) << readFile(dir / "log.txt");
    const std::filesystem::path db = dir / "sample-sql" / "orders.sqlite";
    ASSERT_EQ(std::system(("sqlite3 '" + db.string() +
                           "' 'create table o2 (CUSTOMER VARCHAR(20), CITY VARCHAR(14), ORDERED DATETIME, QTY "
                           "INTEGER, AMOUNT NUMERIC(10,2)); insert into o2 select CUSTOMER, CITY, ORDERED || \" "
                           "00:00:00\", QTY, AMOUNT from orders; drop table orders; alter table o2 rename to orders'")
                              .c_str()),
              0);
    std::filesystem::create_directories(dir / "config" / "kzreport");
    for (const char* setting : {"0", "3"}) {
        SCOPED_TRACE(setting);
        writeFile(dir / "config" / "kzreport" / "kqd.ini",
                  std::string("[Database]\nDatetimeCompatibility=") + setting + "\n");
        const std::filesystem::path out = dir / (std::string("after") + setting + ".csv");
        ASSERT_EQ(run("kqdrun", keys("orders.kqd", "CSV", out.string())), 0) << readFile(dir / "log.txt");
        const std::string rows = readFile(out);
        if (setting[0] == '0') {
            EXPECT_EQ(rows, readFile(dir / "before.csv"));
        }
        EXPECT_EQ(std::count(rows.begin(), rows.end(), '\n'), 13) << rows;
    }
}

// Control tables in a data source: /CS names it, /TS the table; RI_ID
// values on the command line pick rows in their order, and the run status
// shows the row's RI_ID (empty for a table without one). The table's name
// never changes what the statement does.
TEST_F(SqlSampleRun, ControlTablesInTheDataSource) {
    const std::filesystem::path db = dir / "sample-sql" / "orders.sqlite";
    const std::string report = (dir / "orders.kqd").string();
    auto row = [&](int id, const char* out, const char* where) {
        return "insert into ctl values (" + std::to_string(id) + ", '" + report + "', 'CSV', '" + (dir / out).string() +
               "', 'N', " + (where ? "'" + std::string(where) + "'" : "NULL") + ");\n";
    };
    writeFile(dir / "ctl.sql",
              "create table ctl (RI_ID integer, RI_REPORT varchar(200), RI_PRINTER varchar(32), "
              "RI_OUTFILE varchar(200), RI_DISPERR varchar(1), RI_WHERE varchar(100));\n" +
                  row(7, "c7.csv", nullptr) + row(12, "c12.csv", "QTY > 10") + row(40, "c40.csv", nullptr) +
                  "create table noid (RI_REPORT varchar(200), RI_PRINTER varchar(32), RI_OUTFILE varchar(200));\n"
                  "insert into noid values ('" +
                  report + "', 'CSV', '" + (dir / "noid.csv").string() + "');\n");
    ASSERT_EQ(std::system(("sqlite3 '" + db.string() + "' < '" + (dir / "ctl.sql").string() + "'").c_str()), 0);
    auto lines = [&](const char* file) {
        const std::string text = readFile(dir / file);
        return std::count(text.begin(), text.end(), '\n');
    };

    ASSERT_EQ(run("kqdrun", {}, "/CSKzSample /TSctl 40 12"), 0) << readFile(dir / "log.txt");
    EXPECT_EQ(lines("c40.csv"), 13);
    EXPECT_EQ(lines("c12.csv"), 7);  // its RI_WHERE
    EXPECT_FALSE(std::filesystem::exists(dir / "c7.csv"));
    const std::string status = readFile(dir / "kqdrun.out");
    EXPECT_NE(status.find("RO_REPORTS=2\r\n"), std::string::npos) << status;
    EXPECT_NE(status.find("RO_RIRECNO=12\r\n"), std::string::npos) << status;

    ASSERT_EQ(run("kqdrun", {}, "/CSKzSample /TSnoid"), 0) << readFile(dir / "log.txt");
    EXPECT_EQ(lines("noid.csv"), 13);
    EXPECT_NE(readFile(dir / "kqdrun.out").find("RO_RIRECNO=\r\n"), std::string::npos) << readFile(dir / "kqdrun.out");

    struct Case {
        std::string options;
        const char* message;
    } refused[] = {
        {"/CSKzSample /TSnoid 1", "Viewer control table column RI_ID not found"},
        {"/TSctl", "Use /CS to supply a data source for the control table"},
        {"ctl", "Control table not specified"},
        {"/CSKzNoSuchSource /TSctl", "Unable to connect with datasource KzNoSuchSource"},
        {"/CSKzSample '/TSctl\";drop table ctl;--'", "Cannot open control file"},
        {"/CSKzSample /TX", "Duplicate or invalid Viewer control table type switch"},
        {"/CSKzSample /TS", "Invalid /TS or /TT syntax, a table name must follow"},
        {"/CSKzSample /TSctl @jobs.lst", "Duplicate or invalid Control table switch"},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.options);
        EXPECT_NE(run("kqdrun", {}, c.options), 0);
        EXPECT_NE((readFile(dir / "log.txt") + readFile(dir / "kqdrun.out")).find(c.message), std::string::npos)
            << readFile(dir / "log.txt") << readFile(dir / "kqdrun.out");
    }
    EXPECT_EQ(commandOutput("sqlite3 '" + db.string() + "' 'select count(*) from ctl'"), "3\n");
}

// RI_DSOURCE's text after "|||" goes into the connect string of its own
// record only: the next record, without one, reads the data source as it
// is (not through the connection the text made).
TEST_F(SqlSampleRun, ConnectTextOfOneControlRecordOnly) {
    const std::filesystem::path db = dir / "sample-sql" / "orders.sqlite";
    std::filesystem::copy_file(db, dir / "archive.sqlite");
    ASSERT_EQ(std::system(
                  ("sqlite3 '" + (dir / "archive.sqlite").string() + "' 'delete from orders where qty <= 10'").c_str()),
              0);
    const std::string report = (dir / "orders.kqd").string();
    auto row = [&](int id, const char* out, const std::string& source) {
        return "insert into ctl values (" + std::to_string(id) + ", '" + report + "', 'CSV', '" + (dir / out).string() +
               "', 'N', " + (source.empty() ? std::string("NULL") : "'" + source + "'") + ");\n";
    };
    writeFile(dir / "ctl.sql",
              "create table ctl (RI_ID integer, RI_REPORT varchar(200), RI_PRINTER varchar(32), "
              "RI_OUTFILE varchar(200), RI_DISPERR varchar(1), RI_DSOURCE varchar(300));\n" +
                  row(1, "archive.csv", "KzSample|||Database=" + (dir / "archive.sqlite").string()) +
                  row(2, "all.csv", ""));
    ASSERT_EQ(std::system(("sqlite3 '" + db.string() + "' < '" + (dir / "ctl.sql").string() + "'").c_str()), 0);
    ASSERT_EQ(run("kqdrun", {}, "/CSKzSample /TSctl 1 2"), 0) << readFile(dir / "log.txt");
    const std::string archive = readFile(dir / "archive.csv"), all = readFile(dir / "all.csv");
    EXPECT_EQ(std::count(archive.begin(), archive.end(), '\n'), 7) << archive;
    EXPECT_EQ(std::count(all.begin(), all.end(), '\n'), 13) << all;
}

// The statement the data source gets (read from the driver manager's
// trace) selects only the columns the report reads: a column the report
// does not use stays on the server.
TEST_F(SqlSampleRun, OnlyTheUsedColumnsAreSelected) {
    const std::filesystem::path sql = dir / "sample-sql";
    ASSERT_EQ(std::system(("sqlite3 '" + (sql / "orders.sqlite").string() +
                           "' \"alter table orders add column notes varchar(40) default 'never read'\"")
                              .c_str()),
              0);
    ASSERT_EQ(make("orders-sql.spt", "notes.kqd"), 0) << readFile(dir / "make.txt");
    writeFile(sql / "odbcinst.ini",
              readFile(sql / "odbcinst.ini") + "\n[ODBC]\nTrace=Yes\nTraceFile=" + (dir / "trace.log").string() + "\n");
    ASSERT_EQ(run("kqdrun", keys("notes.kqd", "CSV", (dir / "notes.csv").string())), 0) << readFile(dir / "log.txt");
    // The run's statement: the one that sorts.
    const std::string trace = readFile(dir / "trace.log");
    const std::size_t sorts = trace.find(" order by ");
    ASSERT_NE(sorts, std::string::npos);
    const std::size_t select = trace.rfind("SQL = [select", sorts);
    ASSERT_NE(select, std::string::npos);
    const std::string statement = trace.substr(select, sorts - select);
    for (const char* column : {"CUSTOMER", "CITY", "ORDERED", "QTY", "AMOUNT"})
        EXPECT_NE(statement.find(column), std::string::npos) << statement;
    EXPECT_EQ(statement.find("notes"), std::string::npos) << statement;
    EXPECT_EQ(readFile(dir / "notes.csv").find("never read"), std::string::npos);
}

// A run that fails ends the SQL viewer with the status the table viewer
// gives for the same failure: no report file; data that cannot be read (a
// data source that is not there, a table file that is gone). A password
// may come from KQDRUN_PASSWORD, and shows nowhere.
TEST_F(SqlSampleRun, FailuresEndAsTheTableViewersDoAndThePasswordMayComeFromTheEnvironment) {
    const int noReport = run("kzdrun", keys("gone.kzd", "CSV", (dir / "a.csv").string()));
    EXPECT_NE(noReport, 0);
    EXPECT_EQ(run("kqdrun", keys("gone.kqd", "CSV", (dir / "b.csv").string())), noReport);
    std::filesystem::rename(dir / "orders.dbf", dir / "moved.dbf");
    const int noData = run("kzdrun", keys("orders.kzd", "CSV", (dir / "c.csv").string()));
    EXPECT_NE(noData, 0);
    EXPECT_EQ(run("kqdrun", keys("orders.kqd", "CSV", (dir / "d.csv").string()) + "RI_DSOURCE=KzNoSuchSource\n"),
              noData);
    for (const char* never : {"a.csv", "b.csv", "c.csv", "d.csv"}) EXPECT_FALSE(std::filesystem::exists(dir / never));

    setenv("KQDRUN_PASSWORD", "Env-Secret-5521", 1);
    const int status = run("kqdrun", keys("orders.kqd", "CSV", (dir / "env.csv").string()), "/Ureader");
    unsetenv("KQDRUN_PASSWORD");
    EXPECT_EQ(status, 0) << readFile(dir / "log.txt");
    EXPECT_TRUE(std::filesystem::exists(dir / "env.csv"));
    for (const char* file : {"log.txt", "kqdrun.out", "env.csv"})
        EXPECT_EQ(readFile(dir / file).find("Env-Secret-5521"), std::string::npos) << file;
}

// Keys and filters across both viewers: a key of the other edition is
// refused and named, a filter naming a field the report does not know
// (or a condition of the SQL viewer's RI_WHERE) fails the run with status R
// and names it, and a filter each viewer reads selects the same rows.
TEST_F(SqlSampleRun, KeysOfTheOtherViewerAndUnknownFieldsEndWithAClearStatus) {
    struct Case {
        const char* viewer;
        const char* keys;
        char status;        // RO_ECODE
        const char* named;  // in RO_EMSG
        int rows;           // CSV lines written, -1 none
    };
    const Case cases[] = {
        {"kqdrun", "RI_QUERY=O\nRI_FILTER=CITY = 'Ashby'\n", 'J', "RI_QUERY", -1},
        {"kqdrun", "RI_SCOPE=O\nRI_LOSCOPE=A\n", 'J', "RI_SCOPE", -1},
        {"kzdrun", "RI_INCLUDE=O\nRI_FILTER=CITY = \"Ashby\"\n", 'J', "RI_INCLUDE", -1},
        {"kzdrun", "RI_DSOURCE=KzSample\n", 'J', "RI_DSOURCE", -1},
        {"kqdrun", "RI_INCLUDE=O\nRI_FILTER=NOSUCHFIELD > 1\n", 'R', "NOSUCHFIELD", -1},
        {"kzdrun", "RI_QUERY=O\nRI_FILTER=NOSUCHFIELD > 1\n", 'R', "NOSUCHFIELD", -1},
        {"kqdrun", "RI_WHERE=NOSUCHFIELD > 1\n", 'R', "NOSUCHFIELD", -1},
        {"kqdrun", "RI_INCLUDE=O\nRI_FILTER=CITY = 'Ashby'\n", 'N', "", 4},
        {"kzdrun", "RI_QUERY=O\nRI_FILTER=CITY = \"Ashby\"\n", 'N', "", 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.viewer) + " " + c.keys);
        const bool sql = c.viewer == std::string("kqdrun");
        const std::filesystem::path csv = dir / "keys.csv";
        std::filesystem::remove(csv);
        const int status = run(c.viewer, keys(sql ? "orders.kqd" : "orders.kzd", "CSV", csv.string()) + c.keys);
        const std::string out = readFile(dir / (sql ? "kqdrun.out" : "kzdrun.out"));
        EXPECT_NE(out.find(std::string("RO_ECODE=") + c.status), std::string::npos) << out;
        EXPECT_EQ(status == 0, c.status == 'N') << readFile(dir / "log.txt");
        const std::size_t message = out.find("RO_EMSG=");
        ASSERT_NE(message, std::string::npos) << out;
        EXPECT_NE(out.find(c.named, message), std::string::npos) << out;
        if (c.rows < 0) {
            EXPECT_FALSE(std::filesystem::exists(csv));
        } else {
            const std::string rows = readFile(csv);
            EXPECT_EQ(std::count(rows.begin(), rows.end(), '\n'), c.rows) << rows;
        }
    }
}

// A viewer started on a desktop, where a box waits for a person: every
// refusal of a control file that says RI_DISPERR=N, on its first line or
// on its last, ends the run at once with its status and message, in both
// viewers (a run that waited would be ended by timeout(1), status 124).
TEST_F(SqlSampleRun, RefusalsOfAFileSayingNoBoxesNeverWait) {
    struct Case {
        const char* viewer;
        std::string keys;
        char status;        // RO_ECODE
        const char* named;  // in RO_EMSG
    };
    const std::string longLine = "RI_OUTFILE=" + std::string(5000, 'x') + "\n";
    const Case cases[] = {
        {"kqdrun", "RI_QUERY=O\n", 'J', "RI_QUERY is a key of the other viewer"},
        {"kzdrun", "RI_WHERE=QTY > 1\n", 'J', "RI_WHERE is a key of the other viewer"},
        {"kzdrun", "RI_QUERY=O\nRI_FILTER=NOSUCHFIELD > 1\n", 'R', "NOSUCHFIELD"},
        {"kqdrun", "RI_INCLUDE=O\nRI_FILTER=NOSUCHFIELD > 1\n", 'R', "NOSUCHFIELD"},
        {"kqdrun", "RI_WHERE=(QTY > 1\n", 'R', "the brackets do not balance"},
        {"kzdrun", longLine, 'J', "Bad input line"},
        {"kqdrun", longLine, 'J', "Bad input line"},
        {"kzdrun", "RI_CHKTIME=X\n", 'J', "Invalid checkpoint value: X"},
        {"kqdrun", "RI_COPIES=-1\n", 'J', "Invalid value in RI_COPIES"},
    };
    const std::string env = odbc + "QT_QPA_PLATFORM=minimal XDG_CONFIG_HOME='" + (dir / "config").string() +
                            "' XDG_RUNTIME_DIR='" + (dir / "run").string() + "' ";
    std::filesystem::create_directories(dir / "run");
    for (const Case& c : cases) {
        for (const bool first : {true, false}) {
            SCOPED_TRACE(std::string(c.viewer) + (first ? " first: " : " last: ") + c.keys.substr(0, 40));
            const bool sql = c.viewer == std::string("kqdrun");
            const std::string report = "RI_REPORT=" + (dir / (sql ? "orders.kqd" : "orders.kzd")).string() +
                                       "\nRI_PRINTER=CSV\nRI_OUTFILE=" + (dir / "no.csv").string() + "\n";
            writeFile(dir / "keys.txt",
                      first ? "RI_DISPERR=N\n" + report + c.keys : report + c.keys + "RI_DISPERR=N\n");
            const std::filesystem::path status = dir / "status.txt";
            std::filesystem::remove(status);
            const int exit =
                std::system(("cd '" + dir.path().string() + "' && " + env + "timeout 60 " + program(c.viewer) +
                             (sql ? " /TTkeys.txt" : " /Tkeys.txt") + " /O" + status.string() + " > log.txt 2>&1")
                                .c_str());
            ASSERT_TRUE(WIFEXITED(exit));
            EXPECT_EQ(WEXITSTATUS(exit), 2) << readFile(dir / "log.txt");
            const std::string out = readFile(status);
            EXPECT_NE(out.find(std::string("RO_ECODE=") + c.status), std::string::npos) << out;
            const std::size_t message = out.find("RO_EMSG=");
            ASSERT_NE(message, std::string::npos) << out;
            EXPECT_NE(out.find(c.named, message), std::string::npos) << out;
            EXPECT_FALSE(std::filesystem::exists(dir / "no.csv"));
        }
    }
    // With no display at all, a file that asks for boxes is not waited on
    // either: nobody is there to answer.
    for (const char* viewer : {"kzdrun", "kqdrun"}) {
        SCOPED_TRACE(viewer);
        const bool sql = viewer == std::string("kqdrun");
        writeFile(dir / "keys.txt", std::string(sql ? "RI_QUERY=O" : "RI_WHERE=QTY > 1") + "\nRI_REPORT=" +
                                        (dir / (sql ? "orders.kqd" : "orders.kzd")).string() + "\nRI_DISPERR=Y\n");
        const int exit = std::system(("cd '" + dir.path().string() + "' && env -u DISPLAY -u WAYLAND_DISPLAY -u " +
                                      "QT_QPA_PLATFORM " + odbc + "timeout 60 " + program(viewer) +
                                      (sql ? " /TTkeys.txt" : " /Tkeys.txt") + " /O" + (dir / "status.txt").string() +
                                      " > log.txt 2>&1")
                                         .c_str());
        ASSERT_TRUE(WIFEXITED(exit));
        EXPECT_EQ(WEXITSTATUS(exit), 2) << readFile(dir / "log.txt");
        EXPECT_NE(readFile(dir / "status.txt").find("is a key of the other viewer"), std::string::npos)
            << readFile(dir / "status.txt");
    }
}

// The SQL viewer's switches: /S and /CS without a name are refused with
// their messages; a password file others may read is refused. Each
// refusal is the run status in place of the last run's success.
TEST_F(SqlSampleRun, TheSqlViewerSwitches) {
    struct Case {
        std::string options;
        const char* message;
    } cases[] = {
        {"/S", "/S is invalid, use /CS to specify the control table data source"},
        {"/CS", "Invalid /CS syntax, a datasource must follow"},
        {"/Ualice /Ubob", "Duplicate or invalid user name switch"},
        {"/W", ""},
    };
    const std::string okKeys = keys("orders.kqd", "CSV", (dir / "ok.csv").string());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.options);
        ASSERT_EQ(run("kqdrun", okKeys), 0) << readFile(dir / "log.txt");
        const std::string success = readFile(dir / "kqdrun.out");
        EXPECT_NE(run("kqdrun", {}, c.options), 0);
        EXPECT_NE(readFile(dir / "log.txt").find(c.message), std::string::npos) << readFile(dir / "log.txt");
        const std::string refused = readFile(dir / "kqdrun.out");
        EXPECT_NE(refused, success);
        EXPECT_EQ(refused.rfind("[KQD Runtime output]\r\nRO_ECODE=J\r\nRO_EMSG=" + std::string(c.message), 0), 0u)
            << refused;
    }
    writeFile(dir / "pw", "secret\n");
    ::chmod((dir / "pw").c_str(), 0644);
    const std::string csvKeys = keys("orders.kqd", "CSV", (dir / "pw.csv").string());
    EXPECT_NE(run("kqdrun", csvKeys, "/P@" + (dir / "pw").string()), 0);
    EXPECT_NE(readFile(dir / "log.txt").find("0600"), std::string::npos) << readFile(dir / "log.txt");
    ::chmod((dir / "pw").c_str(), 0600);
    EXPECT_EQ(run("kqdrun", csvKeys, "/Ureader /P@" + (dir / "pw").string()), 0) << readFile(dir / "log.txt");
    EXPECT_TRUE(std::filesystem::exists(dir / "pw.csv"));
}

// /X names the report to run: the SQL viewer runs it once to the screen.
TEST_F(SqlSampleRun, TheReportOfTheXSwitchRunsToTheScreen) {
    const std::string shot = (dir / "shot.png").string();
    ASSERT_EQ(run("kqdrun", {}, "--screenshot '" + shot + "' '/X" + (dir / "orders.kqd").string() + "'"), 0)
        << readFile(dir / "log.txt") << readFile(dir / "kqdrun.out");
    EXPECT_TRUE(std::filesystem::exists(shot));
    EXPECT_NE(readFile(dir / "kqdrun.out").find("RO_REPORTS=1\r\n"), std::string::npos) << readFile(dir / "kqdrun.out");
}

// A refused command line of the table viewer: its failure is the status
// the control file's run would have written, in place of the last one.
TEST_F(SqlSampleRun, TheTableViewersRefusedCommandLineIsItsStatus) {
    const std::string csvKeys = keys("orders.kzd", "CSV", (dir / "ok.csv").string());
    ASSERT_EQ(run("kzdrun", csvKeys), 0) << readFile(dir / "log.txt");
    const std::string success = readFile(dir / "kzdrun.out");
    ASSERT_NE(success.find("RO_ECODE="), std::string::npos) << success;
    EXPECT_NE(run("kzdrun", csvKeys, "/Q"), 0);
    const std::string refused = readFile(dir / "kzdrun.out");
    EXPECT_EQ(refused.rfind("[KZD Runtime output]\r\nRO_ECODE=J\r\nRO_EMSG=", 0), 0u) << refused;
    EXPECT_GT(refused.find("\r\n", 40), std::string("[KZD Runtime output]\r\nRO_ECODE=J\r\nRO_EMSG=").size())
        << refused;
}

// A report whose data source this machine does not have: the viewer asks
// nobody whether to make it, and its run status says the data source is
// missing, by its name, in the viewer's own words.
TEST_F(SqlSampleRun, AMissingDataSourceIsSaidToBeMissing) {
    const std::filesystem::path none = dir / "no-sources";
    std::filesystem::create_directories(none);
    std::filesystem::copy_file(dir / "sample-sql" / "odbcinst.ini", none / "odbcinst.ini");
    writeFile(none / "odbc.ini", "");
    const std::string sampleOdbc = odbc;
    odbc = "ODBCSYSINI='" + none.string() + "' ODBCINI='" + (none / "odbc.ini").string() + "' ";
    EXPECT_EQ(run("kqdrun", keys("orders.kqd", "CSV", (dir / "orders.csv").string())), 2) << readFile(dir / "log.txt");
    odbc = sampleOdbc;
    const std::string status = readFile(dir / "kqdrun.out");
    EXPECT_NE(status.find("RO_EMSG=Unable to connect with datasource KzSample: no data source of that name is set up"),
              std::string::npos)
        << status;
    EXPECT_EQ(status.find("Would you like"), std::string::npos) << status;
    EXPECT_EQ(readFile(none / "odbc.ini"), "") << "nothing was made";
    EXPECT_FALSE(std::filesystem::exists(dir / "orders.csv"));
}

}  // namespace
}  // namespace kz::test
