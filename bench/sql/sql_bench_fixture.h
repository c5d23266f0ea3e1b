#pragma once
// What the SQL benches share: the order-entry fixture databases with a
// table "big" of 1,000,000 rows (id, name, amount = id / 4, day, stamp),
// made once in SQLite and, when its server programs exist, PostgreSQL; and
// the databases' own clients writing a query's rows as CSV; a record
// model connected to them.
#include <filesystem>
#include <string>
#include <vector>

namespace kz {
class CKzComposite;
namespace sql {
class SqlTables;
}
}  // namespace kz

namespace kz::bench::sql {

// The fixture folder (odbc.ini, orders.sqlite, ready).
std::string fixtureFolder();
// Makes the databases and the big table once; the ODBC settings point at
// them. False when they could not be made.
bool prepareBigTable();
bool hasPostgres();
// sqlite3 -csv or psql --csv running the query, its rows written to out
// (thrown away by default).
bool clientCsv(bool postgres, const std::string& query, const std::string& out = "/dev/null");

// The report over "big" on the data source, made by kzsample (its path
// given) in folder, with the job file that exports it to CSV (ours.csv):
// the folder, or empty when the report could not be made.
std::filesystem::path makeBigReport(const std::filesystem::path& folder, const std::string& dsn,
                                    const std::string& kzsample);

// Attaches SQL tables to the model and connects them to the data source:
// nullptr when it would not connect.
kz::sql::SqlTables* connectModel(CKzComposite& model, const std::string& dsn);
// The same, with the table "big" opened as the master table.
kz::sql::SqlTables* openBigTable(CKzComposite& model, const std::string& dsn);

}  // namespace kz::bench::sql
