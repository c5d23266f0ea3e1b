#pragma once
// What the SQL benches share: the order-entry fixture databases with a
// table "big" of 1,000,000 rows (id, name, amount = id / 4, day, stamp),
// made once in SQLite and, when its server programs exist, PostgreSQL; and
// the databases' own clients writing a query's rows as CSV.
#include <string>
#include <vector>

namespace kz::bench::sql {

// The fixture folder (odbc.ini, orders.sqlite, ready).
std::string fixtureFolder();
// Makes the databases and the big table once; the ODBC settings point at
// them. False when they could not be made.
bool prepareBigTable();
bool hasPostgres();
// sqlite3 -csv or psql --csv running the query, its rows thrown away.
bool clientCsv(bool postgres, const std::string& query);

// The middle one of the values (of three measurements).
double median(std::vector<double> values);
// The CPU seconds (user and system) of this process, and of its children
// that have ended.
double cpuSeconds();
double childrenCpuSeconds();

}  // namespace kz::bench::sql
