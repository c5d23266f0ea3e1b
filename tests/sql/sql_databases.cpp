// Making and finding the SQL tests' databases.
#include "tests/sql/sql_databases.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>

#include "tests/support/test_support.h"

namespace kz::test {

namespace fs = std::filesystem;

namespace {

std::string buildDir() {
    const char* b = std::getenv("KZ_BUILD_DIR");
    return b ? b : ".";
}

std::map<std::string, std::string> readReady() {
    std::map<std::string, std::string> out;
    std::ifstream in(sqlFixtureFolder() + "/ready");
    std::string line;
    while (std::getline(in, line)) {
        const auto eq = line.find('=');
        if (eq != std::string::npos) out[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return out;
}

// Starts the databases unless ctest did, and stops a server it started.
class SqlDatabasesEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        const std::string folder = sqlFixtureFolder();
        setenv("ODBCSYSINI", folder.c_str(), 1);
        setenv("ODBCINI", (folder + "/odbc.ini").c_str(), 1);
        setenv("KZ_KQDSQL_INI", supportFilePath().c_str(), 1);
        if (fs::exists(folder + "/ready")) return;
        const std::string script = sourceFile("scripts/sql-fixtures").string();
        started_ = std::system(("'" + script + "' start '" + folder + "' >/dev/null 2>&1").c_str()) == 0;
    }
    void TearDown() override {
        if (!started_) return;
        const std::string script = sourceFile("scripts/sql-fixtures").string();
        [[maybe_unused]] const int r =
            std::system(("'" + script + "' stop '" + sqlFixtureFolder() + "' >/dev/null 2>&1").c_str());
    }

private:
    bool started_ = false;
};

[[maybe_unused]] ::testing::Environment* const kEnvironment =
    ::testing::AddGlobalTestEnvironment(new SqlDatabasesEnvironment);  // NOLINT(cppcoreguidelines-owning-memory)

}  // namespace

std::string sqlFixtureFolder() { return buildDir() + "/sql-fixtures"; }

std::string supportFilePath() { return sourceFile("resources/sql/kqdsql.ini").string(); }

std::vector<SqlDatabase> sqlDatabases() { return {{"KzOrdersSqlite", false}, {"KzOrdersPg", true}}; }

std::string sqlServerAbsence() {
    if (readReady().count("postgresql")) return {};
    return "PostgreSQL server programs (initdb, pg_ctl, postgres) are absent: this test needs the server";
}

std::string sqlLogonPassword() {
    const auto ready = readReady();
    const auto found = ready.find("pglogonpassword");
    return found == ready.end() ? std::string() : found->second;
}

std::string sqlServerLogPath() {
    const auto ready = readReady();
    const auto found = ready.find("pglog");
    return found == ready.end() ? std::string() : found->second;
}

bool sqlServerRequired() {
    const char* v = std::getenv("KZ_REQUIRE_SQL_SERVER");
    return v && *v && std::string(v) != "0";
}

std::string referenceCsv(const SqlDatabase& db, const std::string& query) {
    const auto ready = readReady();
    // Test programs run side by side: each query in a file of its own.
    const TempDir temp;
    const std::string file = (temp / "query.sql").string();
    writeFile(file, query + "\n");
    std::string command;
    if (db.postgres) {
        const std::string psql =
            fs::exists("/usr/lib/postgresql/15/bin/psql") ? "/usr/lib/postgresql/15/bin/psql" : "psql";
        command = psql + " --csv -q -h '" + ready.at("pgsocket") + "' -U '" + ready.at("pguser") + "' -d orders -f '" +
                  file + "'";
    } else {
        command = "sqlite3 -csv '" + sqlFixtureFolder() + "/orders.sqlite' < '" + file + "'";
    }
    return commandOutput(command);
}

OdbcIniForTest::OdbcIniForTest(const std::string& ini, const std::string& pgUser) : pgUser_(!pgUser.empty()) {
    if (const char* old = std::getenv("ODBCINI")) oldIni_ = old;
    setenv("ODBCINI", ini.c_str(), 1);
    if (pgUser_) setenv("PGUSER", pgUser.c_str(), 1);
}

OdbcIniForTest::~OdbcIniForTest() {
    setenv("ODBCINI", oldIni_.c_str(), 1);
    if (pgUser_) unsetenv("PGUSER");
}

}  // namespace kz::test
