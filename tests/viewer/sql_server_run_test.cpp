// kqdrun over the PostgreSQL fixture, logged on with a password (the
// server logs that role's every statement): a run's filter goes to the
// server as far as it translates, with the rows printed those the engine
// keeps; a condition whose brackets would escape the ones it is set in is
// refused before any output, and the server is never sent it.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/sql/sql_databases.h"
#include "tests/support/test_support.h"

namespace kz::test {
namespace {

std::string program(const char* name) {
    return (std::filesystem::path(kz::test::buildFolder()) / "bin" / name).string();
}

std::size_t lineCount(const std::string& text) {
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

struct SqlServerRun : ::testing::Test {
    TempDir dir;
    std::string env;

    void SetUp() override {
        if (const std::string absence = sqlServerAbsence(); !absence.empty()) {
            if (sqlServerRequired()) GTEST_FAIL() << absence;
            GTEST_SKIP() << absence;
        }
        const std::string folder = std::filesystem::absolute(sqlFixtureFolder()).string();
        env = "ODBCSYSINI='" + folder + "' ODBCINI='" + folder + "/odbc.ini' KQDRUN_PASSWORD='" + sqlLogonPassword() +
              "' QT_QPA_PLATFORM=offscreen XDG_CONFIG_HOME='" + (dir / "config").string() + "' XDG_RUNTIME_DIR='" +
              (dir / "run").string() + "' ";
        std::filesystem::create_directories(dir / "run");
        writeFile(dir / "orders.spt", std::string("[Report]\nMasterTable=orders\nDataSource=") + kLogonDataSource +
                                          "\nUserName=kzlogon\nPassword=" + sqlLogonPassword() +
                                          "\n\n[Record]\nNumField=order_id,F,0.3\nNumField=total,F,2.0,,,10,2,0\n"
                                          "NumField=cust_id,F,4.0\n");
        const int made = std::system((env + "'" + program("kzsample") + "' '" + (dir / "orders.spt").string() + "' '" +
                                      (dir / "orders.kqd").string() + "' > '" + (dir / "make.txt").string() + "' 2>&1")
                                         .c_str());
        ASSERT_EQ(made, 0) << readFile(dir / "make.txt");
    }
    // kqdrun on the keys, logged on as the password role; its exit status.
    int run(const std::string& keys, const std::string& out) const {
        writeFile(dir / "keys.txt", "RI_REPORT=" + (dir / "orders.kqd").string() + "\nRI_PRINTER=CSV\nRI_OUTFILE=" +
                                        (dir / out).string() + "\nRI_DISPERR=N\n" + keys);
        const int status = std::system(
            ("cd '" + dir.path().string() + "' && " + env + program("kqdrun") + " /Ukzlogon /TTkeys.txt > log.txt 2>&1")
                .c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    static std::string serverLog() { return readFile(sqlServerLogPath()); }
    // The number of orders the condition keeps, as psql counts them.
    static std::size_t reference(const std::string& condition) {
        const std::string csv = referenceCsv({"KzOrdersPg", true}, "select order_id from orders where " + condition);
        return lineCount(csv) - 1;
    }
};

// Filters that translate whole, in part or not at all: the statement the
// server was sent carries what translates, and the rows printed are those
// the filter keeps.
TEST_F(SqlServerRun, ARunFilterGoesToTheServerWhereItTranslates) {
    const struct {
        const char* filter;
        const char* sqlCondition;  // the same condition for psql
        const char* sent;          // what the server must see of it; empty: no bound of it
        const char* notSent;
    } cases[] = {
        {"total > 19001.25", "total > 19001.25", ">= 19001.2", ""},
        {"total > 19002.25 .AND. MOD(cust_id, 2) = 0", "total > 19002.25 and cust_id % 2 = 0", ">= 19002.2", ""},
        {"total > 19003.25 .OR. MOD(cust_id, 2) = 0", "total > 19003.25 or cust_id % 2 = 0", "", "19003.2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.filter);
        const std::string out = std::string("filter") + std::to_string(&c - cases) + ".csv";
        ASSERT_EQ(run(std::string("RI_INCLUDE=O\nRI_FILTER=") + c.filter + "\n", out), 0) << readFile(dir / "log.txt");
        const std::string csv = readFile(dir / out);
        EXPECT_EQ(lineCount(csv) - 1, reference(c.sqlCondition)) << csv.substr(0, 400);
        const std::string log = serverLog();
        if (*c.sent) {
            EXPECT_NE(log.find(c.sent), std::string::npos) << c.sent;
        }
        if (*c.notSent) {
            EXPECT_EQ(log.find(c.notSent), std::string::npos) << c.notSent;
        }
    }
}

// RI_WHERE texts that would leave the brackets they are set in, end the
// statement or hide its rest: each refused before any output file exists,
// and never sent; a balanced one runs.
TEST_F(SqlServerRun, AWhereThatLeavesItsBracketsIsRefusedAndNeverSent) {
    const char* hostile[] = {
        "order_id = 777101) OR (1=1",   "order_id = 777102) or order_id > (0",
        "((order_id = 777103)",         "order_id = 777104)",
        ")order_id = 777105(",          "order_id = 777106; delete from orders",
        "order_id = 777107 -- and 1=0", "order_id = '777108",
    };
    for (const char* where : hostile) {
        SCOPED_TRACE(where);
        const std::string out = "hostile.csv";
        EXPECT_NE(run(std::string("RI_WHERE=") + where + "\n", out), 0);
        EXPECT_FALSE(std::filesystem::exists(dir / out));
        EXPECT_NE(readFile(dir / "kqdrun.out").find("RO_ECODE="), std::string::npos);
    }
    ASSERT_EQ(run("RI_WHERE=(order_id = 777109 or order_id < 3)\n", "good.csv"), 0) << readFile(dir / "log.txt");
    EXPECT_EQ(lineCount(readFile(dir / "good.csv")) - 1, 2u);
    const std::string log = serverLog();
    EXPECT_NE(log.find("777109"), std::string::npos);
    for (const char* marker : {"777101", "777102", "777103", "777104", "777105", "777106", "777107", "777108"})
        EXPECT_EQ(log.find(marker), std::string::npos) << marker;
}

}  // namespace
}  // namespace kz::test
