#pragma once
// The SQL tests' databases: the order-entry fixture in SQLite and in a
// private PostgreSQL server, made by scripts/sql-fixtures in the build
// folder (ctest's fixture makes them once for every test; a test program
// run by hand makes them and stops the server it started at its end).
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace kz::test {

struct SqlDatabase {
    std::string dsn;  // the ODBC data source
    bool postgres = false;
    std::string name() const { return postgres ? "PostgreSQL" : "SQLite"; }
};

// Test names and messages name a database by its DBMS.
inline void PrintTo(const SqlDatabase& db, std::ostream* os) { *os << db.name(); }

// The databases that exist (SQLite always; PostgreSQL when its server
// programs were found).
std::vector<SqlDatabase> sqlDatabases();
// Empty when the PostgreSQL fixture runs, else the one line a test that
// needs it skips with (or fails with, under KZ_REQUIRE_SQL_SERVER=1).
std::string sqlServerAbsence();
bool sqlServerRequired();
// The PostgreSQL data source whose role logs on with a password (empty
// when the server is absent), that password, and the server's log, where
// every statement of that role is written.
inline constexpr const char* kLogonDataSource = "KzOrdersPgLogon";
std::string sqlLogonPassword();
std::string sqlServerLogPath();
// The fixture folder (odbc.ini, orders.sqlite, pg/).
std::string sqlFixtureFolder();
// The kqdsql.ini of the source tree.
std::string supportFilePath();
// What a command writes, run with the fixture's ODBC and server settings.
std::string referenceCsv(const SqlDatabase& db, const std::string& query);

// A test's own odbc.ini for as long as this lives (ODBCINI names it), and
// the user PostgreSQL's driver logs on as where a data source names none
// (PGUSER; empty: left as it is); both as they were afterwards.
class OdbcIniForTest {
public:
    explicit OdbcIniForTest(const std::string& ini, const std::string& pgUser = {});
    ~OdbcIniForTest();
    OdbcIniForTest(const OdbcIniForTest&) = delete;
    OdbcIniForTest& operator=(const OdbcIniForTest&) = delete;

private:
    std::string oldIni_;
    bool pgUser_ = false;
};

}  // namespace kz::test

// A test over a database that skips (or fails) when it is PostgreSQL's and
// the server is absent.
#define KZ_SKIP_WITHOUT_SQL_DATABASE(db)                                                            \
    do {                                                                                            \
        if ((db).postgres) {                                                                        \
            if (const std::string kzAbsence = ::kz::test::sqlServerAbsence(); !kzAbsence.empty()) { \
                if (::kz::test::sqlServerRequired()) GTEST_FAIL() << kzAbsence;                     \
                GTEST_SKIP() << kzAbsence;                                                          \
            }                                                                                       \
        }                                                                                           \
    } while (0)
