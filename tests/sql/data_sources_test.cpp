// The data sources a report uses: entries with their databases, another
// database of the current data source, and a data source made in the
// user's odbc.ini from a report's description (only an installed driver,
// nothing that loads a library, never a password).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "platform/dialogs/message_sink.h"
#include "sql/sql_session.h"
#include "tests/sql/sql_databases.h"
#include "tests/support/test_support.h"

namespace kz::sql {
namespace {

using test::SqlDatabase;

struct DataSources : ::testing::TestWithParam<SqlDatabase> {
    SqlSession session{test::supportFilePath()};
    void SetUp() override {
        KZ_SKIP_WITHOUT_SQL_DATABASE(GetParam());
        ASSERT_EQ(session.ConnectDataSource(GetParam().dsn, false), 1) << session.lastError();
    }
    // The first column of a one-row query on the current connection.
    std::string queryText(const std::string& text) {
        if (session.DBIexecSQL(text) != 0) return "failed";
        session.statement()->bindAllAsText(256, nullptr);
        if (session.DBIfetchNextRecord() != 0) return "no row";
        std::string out = session.statement()->data(1);
        session.EndStatement();
        return out;
    }
};

TEST_P(DataSources, EntriesKeepEachDataSourcesDatabase) {
    const std::string dsn = GetParam().dsn;
    EXPECT_EQ(session.FindConnection(dsn), -1);
    session.SetCurrentDataSource(dsn);
    const int index = session.FindConnection(dsn);
    ASSERT_GE(index, 0);
    const DataSourceEntry* e = session.GetDataSourceEntry(index);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->name, dsn);
    EXPECT_FALSE(e->database.empty());
    if (GetParam().postgres) {
        EXPECT_EQ(e->database, "orders");
    }
    const std::string kept = e->database;
    std::string database;
    EXPECT_TRUE(session.GetDatabaseName(database));
    EXPECT_EQ(database, kept);

    // Asked of a data source not connected: connected for the question
    // only, the entry kept.
    session.RemoveDataSourceEntry(dsn);
    ASSERT_TRUE(session.DisconnectDataSource(dsn));
    EXPECT_TRUE(session.GetDataSourceDatabase(dsn, database, false));
    EXPECT_EQ(database, kept);
    EXPECT_FALSE(session.IsConnected(dsn));
    EXPECT_GE(session.FindConnection(dsn), 0);

    // Disconnecting removes the entry.
    ASSERT_EQ(session.ConnectDataSource(dsn, false), 1);
    session.SetCurrentDataSource(dsn);
    EXPECT_TRUE(session.DisconnectDataSource(dsn));
    EXPECT_EQ(session.FindConnection(dsn), -1);
}

TEST_P(DataSources, AnotherDatabaseOfTheCurrentDataSource) {
    session.SetCurrentDataSource(GetParam().dsn);
    EXPECT_EQ(session.GetDatabaseTerm(), "Database");
    std::string other;
    test::TempDir dir;
    if (GetParam().postgres) {
        other = "postgres";  // every server has it
    } else {
        other = (dir / "other.sqlite").string();
        ASSERT_EQ(
            std::system(("sqlite3 '" + other + "' 'create table t (x integer); insert into t values (42);'").c_str()),
            0);
    }
    DataSourceConnection* c = session.ConnectOtherDatabase(other, "Other");
    ASSERT_NE(c, nullptr) << session.lastError();
    EXPECT_EQ(session.GetConnectionCount(), 2);
    session.SetCurrentDataSource("Other");
    if (GetParam().postgres)
        EXPECT_EQ(queryText("select current_database()"), "postgres");
    else
        EXPECT_EQ(queryText("select x from t"), "42");
    // The first connection still reads its own database.
    session.SetCurrentDataSource(GetParam().dsn);
    EXPECT_EQ(queryText("select count(*) from customers"), "500");
}

INSTANTIATE_TEST_SUITE_P(Databases, DataSources, ::testing::ValuesIn(test::sqlDatabases()),
                         [](const auto& info) { return info.param.name(); });

// A data source made from a report's description, in an odbc.ini of the
// test's own.
struct MadeDataSource : ::testing::Test {
    test::TempDir dir;
    std::string oldIni;
    std::vector<std::string> asked;
    int answer = kIdOk;
    MessageHandler oldHandler;
    void SetUp() override {
        if (const char* ini = std::getenv("ODBCINI")) oldIni = ini;
        test::writeFile(dir / "odbc.ini", "");
        setenv("ODBCINI", (dir / "odbc.ini").c_str(), 1);
        oldHandler = setMessageHandler([this](int, std::string_view text) {
            asked.emplace_back(text);
            return answer;
        });
    }
    void TearDown() override {
        setMessageHandler(oldHandler);
        setenv("ODBCINI", oldIni.c_str(), 1);
    }
    std::string ini() const { return test::readFile(dir / "odbc.ini"); }
};

TEST_F(MadeDataSource, OnlyAnInstalledDriverAndHarmlessAttributes) {
    SqlSession session(test::supportFilePath());
    const std::string database = test::sqlFixtureFolder() + "/orders.sqlite";
    const std::string attributes =
        "DSN=Elsewhere;Database=" + database + ";PWD=s3cret;Driver=/tmp/evil.so;SETUP=/tmp/evil.so;Timeout=2000";
    // Cancel: nothing is made, and the report goes on to fail its connection.
    answer = kIdCancel;
    EXPECT_EQ(session.EnsureDataSourceExists("KzMade", attributes, "SQLite3"), DataSourceSetup::Declined);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0], "Datasource 'KzMade' does not exist. Would you like to create it?");
    EXPECT_EQ(ini().find("KzMade"), std::string::npos);

    answer = kIdOk;
    EXPECT_EQ(session.EnsureDataSourceExists("KzMade", attributes, "/tmp/evil.so"), DataSourceSetup::Failed);
    EXPECT_EQ(session.EnsureDataSourceExists("Kz]Made", attributes, "SQLite3"), DataSourceSetup::Failed);
    EXPECT_EQ(ini().find("KzMade"), std::string::npos);

    ASSERT_EQ(session.EnsureDataSourceExists("KzMade", attributes, "SQLite3"), DataSourceSetup::Made);
    const std::string written = ini();
    EXPECT_NE(written.find("[KzMade]"), std::string::npos) << written;
    EXPECT_NE(written.find(database), std::string::npos) << written;
    EXPECT_NE(written.find("2000"), std::string::npos) << written;
    for (const char* never : {"s3cret", "evil", "Elsewhere"})
        EXPECT_EQ(written.find(never), std::string::npos) << never;
    ASSERT_EQ(session.ConnectDataSource("KzMade", false), 1) << session.lastError();

    // It exists now: nothing asked.
    asked.clear();
    EXPECT_EQ(session.EnsureDataSourceExists("KzMade", attributes, "SQLite3"), DataSourceSetup::Exists);
    EXPECT_TRUE(asked.empty());
    EXPECT_EQ(session.GetDataSourceDriver("KzMade"), "SQLite3");
    // Nothing to make it from: nothing asked either.
    EXPECT_EQ(session.EnsureDataSourceExists("KzOther", "", "SQLite3"), DataSourceSetup::Exists);
    EXPECT_TRUE(asked.empty());

    // Given up, it goes whole: its section and its line in the list, which
    // the driver manager would otherwise still offer.
    EXPECT_NE(ini().find("KzMade=SQLite3"), std::string::npos) << ini();
    EXPECT_TRUE(session.RemoveMadeDataSource("KzMade"));
    EXPECT_FALSE(session.IsConnected("KzMade"));
    EXPECT_EQ(ini().find("KzMade"), std::string::npos) << ini();
    const std::vector<std::string> names = session.dataSourceNames();
    EXPECT_EQ(std::find(names.begin(), names.end(), "KzMade"), names.end());
}

TEST(TextFileDataSources, ExtensionsMustBeOn) {
    const struct {
        const char* driver;
        const char* fileType;
        const char* extensions;
        TextFileCheck want;
    } cases[] = {
        {"KZTXDRV.DLL", "text", "1", TextFileCheck::Ready},
        {"kztxdrv.dll", "TEXT", "0", TextFileCheck::ExtensionsOff},
        {"KZTXDRV.DLL", "text;", "", TextFileCheck::NotTextFile},
        {"ODBCJT32.DLL", "Text;", "", TextFileCheck::ExtensionsOff},
        {"ODBCJT16.DLL", "text;", "1", TextFileCheck::Ready},
        {"ODBCJT32.DLL", "dBase 5.0;", "", TextFileCheck::NotTextFile},
        {"libsqlite3odbc.so", "text", "", TextFileCheck::NotTextFile},
    };
    for (const auto& c : cases)
        EXPECT_EQ(checkTextFileDataSource(c.driver, c.fileType, c.extensions), c.want) << c.driver << " " << c.fileType;
}

}  // namespace
}  // namespace kz::sql
