/*
 * Sets up the databases the SQL benches query, by running a script and the databases' own
 * command-line clients through the shell, then gives ways to reach them: a client writing CSV, a
 * model connected through ODBC, a report with its job file. prepareBigTable has to come first,
 * since it fills the fixture folder and sets the environment variables by which data source names
 * are found. The folder's ready file, read again on each call, tells whether PostgreSQL is there
 * and how to connect to it.
 */
#include "bench/sql/sql_bench_fixture.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <map>

#include "model/composite.h"
#include "sql/sql_tables.h"

namespace kz::bench::sql {

namespace {

const std::string kFolder = std::string(KZ_BENCH_BUILD_DIR) + "/sql-fixtures";

// Splits each line at its first '=', so "a=b=c" gives key a with value "b=c". Lines without '='
// are dropped, a repeated key keeps its last value, and a missing file gives an empty map, which
// callers take as no PostgreSQL.
std::map<std::string, std::string> ready() {
    std::map<std::string, std::string> out;
    std::ifstream in(kFolder + "/ready");
    std::string line;
    while (std::getline(in, line))
        if (const auto eq = line.find('='); eq != std::string::npos) out[line.substr(0, eq)] = line.substr(eq + 1);
    return out;
}

std::string psql() {
    return access("/usr/lib/postgresql/15/bin/psql", X_OK) == 0 ? "/usr/lib/postgresql/15/bin/psql" : "psql";
}

}  // namespace

std::string fixtureFolder() { return kFolder; }

bool prepareBigTable() {
    // The static runs the lambda once per process and keeps its answer, so a failure is remembered
    // too and is not tried again.
    static const bool done = [] {
        const std::string script = std::string(KZ_SOURCE_DIR) + "/scripts/sql-fixtures";
        if (std::system(("'" + script + "' start '" + kFolder + "' >/dev/null 2>&1").c_str()) != 0) return false;
        // Set before any ODBC connection is made, replacing values already in the environment;
        // child processes inherit them.
        setenv("ODBCSYSINI", kFolder.c_str(), 1);
        setenv("ODBCINI", (kFolder + "/odbc.ini").c_str(), 1);
        setenv("KZ_KQDSQL_INI", (std::string(KZ_SOURCE_DIR) + "/resources/sql/kqdsql.ini").c_str(), 1);
        // The columns are declared, as PostgreSQL's are, so that the driver
        // describes them by type (a table made "as select" has no declared
        // types: its amount would read as text, which no query compares on
        // the server). A table made so by an older fixture is made again.
        const char* make =
            "create table if not exists big (id integer, name varchar(20), amount numeric(12,2), day date, stamp "
            "timestamp);\n"
            "insert into big with recursive n(i) as (select 1 union all select i + 1 from n where i < 1000000) "
            "select i, 'name ' || i, i * 0.25, date('2000-01-01', '+' || (i % 9000) || ' days'), "
            "datetime('2000-01-01 08:00:00', '+' || i || ' seconds') from n where not exists (select 1 from big);";
        const std::string db = "'" + kFolder + "/orders.sqlite'";
        // Has to run before the "create table if not exists" below, which would keep an old table
        // as it is. grep lets the drop run only when amount has an empty declared type. The status
        // is ignored because finding nothing to drop also ends nonzero.
        std::system(("sqlite3 " + db +
                     " \"select 1 from pragma_table_info('big') where name = 'amount' and type = ''\" | grep -q 1 && "
                     "sqlite3 " +
                     db + " 'drop table big'")
                        .c_str());
        // The temporary stream is closed at the end of the statement, so the script is complete on
        // disk before sqlite3 reads it.
        std::ofstream(kFolder + "/big.sql") << make << "\n";
        // Running it again adds no rows, as the insert is guarded by "not exists". Row 4, for
        // instance, is 'name 4', 1.00, 2000-01-05, 2000-01-01 08:00:04.
        if (std::system(("sqlite3 '" + kFolder + "/orders.sqlite' < '" + kFolder + "/big.sql'").c_str()) != 0)
            return false;
        const auto r = ready();
        if (r.count("postgresql")) {
            // Here "as select" does give typed columns: PostgreSQL takes them from the
            // expressions, and the cast fixes amount's precision. The formulas must stay equal to
            // the SQLite ones, or the two databases would hold different rows.
            std::ofstream(kFolder + "/bigpg.sql")
                << "create table if not exists big as select i as id, 'name ' || i as name, (i * 0.25)::decimal(12,2) "
                   "as amount, date '2000-01-01' + (i % 9000) as day, timestamp '2000-01-01 08:00:00' + i * interval "
                   "'1 second' as stamp from generate_series(1, 1000000) i;\n";
            const std::string run = psql() + " -q -h '" + r.at("pgsocket") + "' -U '" + r.at("pguser") +
                                    "' -d orders -f '" + kFolder + "/bigpg.sql' >/dev/null";
            if (std::system(run.c_str()) != 0) return false;
        }
        return true;
    }();
    return done;
}

bool hasPostgres() { return ready().count("postgresql") != 0; }

// The query and the output path are put between single quotes for the shell, so neither may
// contain one; string literals in a query are therefore out. The PostgreSQL branch needs
// hasPostgres() to be true, because at() throws on a missing key.
bool clientCsv(bool postgres, const std::string& query, const std::string& out) {
    std::string command;
    if (postgres) {
        const auto r = ready();
        command = psql() + " --csv -q -h '" + r.at("pgsocket") + "' -U '" + r.at("pguser") + "' -d orders -c '" +
                  query + "' > '" + out + "'";
    } else {
        command = "sqlite3 -csv '" + kFolder + "/orders.sqlite' '" + query + "' > '" + out + "'";
    }
    return std::system(command.c_str()) == 0;
}

kz::sql::SqlTables* connectModel(CKzComposite& model, const std::string& dsn) {
    kz::sql::SqlTables& tables = kz::sql::SqlTables::attach(model);
    if (tables.session().ConnectDataSource(dsn, false) != 1) return nullptr;
    tables.session().SetCurrentDataSource(dsn);
    return &tables;
}

kz::sql::SqlTables* openBigTable(CKzComposite& model, const std::string& dsn) {
    kz::sql::SqlTables* tables = connectModel(model, dsn);
    std::string name = "big";
    int slot = -1;
    // A failed connection short-circuits before openTable, so both kinds of failure come back as
    // nullptr.
    if (!tables || tables->openTable(name, slot, true, nullptr) != EngineError::Ok) return nullptr;
    return tables;
}

std::filesystem::path makeBigReport(const std::filesystem::path& folder, const std::string& dsn,
                                    const std::string& kzsample) {
    // Creates the folder itself as well. The run folder serves as XDG_RUNTIME_DIR for the
    // exporting program, and the XDG specification wants that open to its owner only.
    std::filesystem::create_directories(folder / "run");
    ::chmod((folder / "run").c_str(), 0700);
    std::ofstream(folder / "big.spt") << "[Report]\nMasterTable=big\nDataSource=" << dsn
                                      << "\nReportName=Big\n\n[Record]\nNumField=id,F,0,,,8,0,0\nCharField=name,F,1\n"
                                         "NumField=amount,F,2.5,,,12,2,0\nDateField=day,F,4\n"
                                         "DateTimeField=stamp,F,5\n";
    // The command changes into the folder first, so folder and kzsample should be absolute: a
    // relative folder "a" would send the output to a/a/big.kqd.
    const std::string make = "cd '" + folder.string() + "' && '" + kzsample + "' big.spt '" +
                             (folder / "big.kqd").string() + "' > make.txt 2>&1";
    if (std::system(make.c_str()) != 0) return {};
    std::ofstream(folder / "jobs.txt") << "RI_REPORT=" << (folder / "big.kqd").string()
                                       << "\nRI_PRINTER=CSV\nRI_OUTFILE=" << (folder / "ours.csv").string()
                                       << "\nRI_DISPERR=N\n";
    return folder;
}

}  // namespace kz::bench::sql
