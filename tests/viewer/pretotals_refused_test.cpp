// Totals, query and sort that the totals pass cannot compute right are
// refused by every run before a record is read: kzdrun and kqdrun end
// with the rule's message in the run status (RO_ECODE R, exit status 2)
// and write no output, to a CSV as to a PDF. The sample grouped by city is
// the report, with one total of the kind each rule refuses.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/support/test_support.h"

namespace kz::test {
namespace {

std::string program(const char* name) { return (buildFolder() / "bin" / name).string(); }

struct Refused {
    const char* bands;  // the definition's bands after its record band
    const char* sort;   // more sort keys
    const char* said;   // RO_EMSG
};

// The record band, then the bands of the case; grouped and sorted by city.
std::string definition(const std::string& master, const char* bands, const char* sort, bool sql) {
    return "[Report]\nMasterTable=" + master + (sql ? "\nDataSource=KzSample" : "") +
           "\n[GroupHeader1]\nCharField=CITY,T,0,0,B\n"
           "[Record]\nCharField=CUSTOMER,F,0.3\nNumField=AMOUNT,F,3.0,,,8,2,0\n" +
           bands + "[Sort]\nSortField1=CITY\nGroupField1=CITY\n" + sort;
}

const Refused kCases[] = {
    // The report total of the cities' pre-processed totals: the pass would
    // add up the running partial sums.
    {"[GroupFooter1]\nCalcNum=CityTotal,F,4.5,0,,8,2,0,1,AMOUNT,1,E,F\n"
     "[Summary]\nCalcNum=AllCities,F,4.5,0,,8,2,0,1,CityTotal,G,E,F\n",
     "", "Unsupported combination of pre-processed totals"},
    // A pre-processed total of a second group level the report lacks.
    {"[GroupFooter1]\nCalcNum=Level2,F,4.5,0,,8,2,0,1,AMOUNT,2,E,F\n", "",
     "Pre-processed total at unassigned group level"},
    // A running total as a sort key: it is known only as the report runs.
    {"[GroupFooter1]\nCalcNum=Running,F,4.5,0,,8,2,0,1,AMOUNT,G,E,T\n", "SortField2=Running\n",
     "Cannot sort or group on running-total-related field"},
};

struct PretotalsRefused : ::testing::Test {
    TempDir dir;
    std::string env;
    void SetUp() override {
        std::filesystem::create_directories(dir / "run");
        std::filesystem::permissions(dir / "run", std::filesystem::perms::owner_all);
        env = "QT_QPA_PLATFORM=offscreen XDG_CONFIG_HOME='" + (dir / "config").string() + "' XDG_RUNTIME_DIR='" +
              (dir / "run").string() + "' ";
        std::filesystem::copy_file(sourceFolder() / "samples" / "orders.dbf", dir / "orders.dbf");
    }
    int shell(const std::string& command) const {
        const int status =
            std::system(("cd '" + dir.path().string() + "' && " + env + command + " > log.txt 2>&1").c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::string make(const char* bands, const char* sort, bool sql) const {
        const std::string report = (dir / (sql ? "report.kqd" : "report.kzd")).string();
        writeFile(dir / "report.spt", definition(sql ? "orders" : "orders.dbf", bands, sort, sql));
        EXPECT_EQ(shell("'" + program("kzsample") + "' report.spt '" + report + "'"), 0) << readFile(dir / "log.txt");
        return report;
    }
    // The viewer on the report to the printer letter (CSV, or the PDF
    // printer): its exit status.
    int viewer(const char* name, const std::string& report, const std::string& printer, const std::string& out) const {
        writeFile(dir / "keys.txt",
                  "RI_REPORT=" + report + "\n" + printer + "\nRI_OUTFILE=" + out + "\nRI_DISPERR=N\n");
        return shell(program(name) + " keys.txt");
    }
    std::string message(const char* name) const {
        const std::string status = readFile(dir / (std::string(name) + ".out"));
        const std::size_t at = status.find("RO_ECODE=");
        return at == std::string::npos ? status : status.substr(at, status.find("\r\nRO_REPORTS") - at);
    }
    void expectRefused(const char* name, const std::string& report, const char* said) {
        for (const std::string printer : {"RI_PRINTER=CSV", "RI_PRINTER=0\nRI_WPTR=K&Z PDF Export"}) {
            SCOPED_TRACE(std::string(name) + " " + printer);
            const std::filesystem::path out = dir / "out.file";
            EXPECT_EQ(viewer(name, report, printer, out.string()), 2) << readFile(dir / "log.txt");
            EXPECT_EQ(message(name), std::string("RO_ECODE=R\r\nRO_EMSG=") + said);
            EXPECT_FALSE(std::filesystem::exists(out));
        }
    }
};

TEST_F(PretotalsRefused, KzdrunRefusesEachRuleBeforeARecordIsRead) {
    for (const Refused& c : kCases) {
        SCOPED_TRACE(c.said);
        expectRefused("kzdrun", make(c.bands, c.sort, false), c.said);
    }
    // The report's own totals of the amounts run as before.
    const std::string good = make(
        "[GroupFooter1]\nCalcNum=CityTotal,F,4.5,0,,8,2,0,1,AMOUNT,1,E,F\n"
        "[Summary]\nCalcNum=AllAmounts,F,4.5,0,,8,2,0,1,AMOUNT,G,E,F\n",
        "", false);
    EXPECT_EQ(viewer("kzdrun", good, "RI_PRINTER=CSV", (dir / "good.csv").string()), 0) << message("kzdrun");
    EXPECT_TRUE(std::filesystem::exists(dir / "good.csv"));
}

TEST_F(PretotalsRefused, KqdrunRefusesThemToo) {
    const std::filesystem::path sql = dir / "sample-sql";
    ASSERT_EQ(std::system(
                  ("'" + (sourceFolder() / "scripts" / "sample-sql").string() + "' '" + sql.string() + "' > /dev/null")
                      .c_str()),
              0);
    env += "ODBCSYSINI='" + sql.string() + "' ODBCINI='" + (sql / "odbc.ini").string() + "' ";
    for (const Refused& c : kCases) {
        SCOPED_TRACE(c.said);
        expectRefused("kqdrun", make(c.bands, c.sort, true), c.said);
    }
}

}  // namespace
}  // namespace kz::test
