// Values a report works out, printed by kzdrun from a report kzsample made
// over the sample table: PREVIOUS() of a table field and of a placed
// calculation shows the record before's value (nothing on the first
// record), and a number without a value (a division by zero) is blank in
// the CSV export and on the PDF's page alike.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/csv_rows.h"
#include "tests/support/test_support.h"

namespace kz {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

std::string program(const char* name) { return (fs::path(test::buildFolder()) / "bin" / name).string(); }

int runIn(const TempDir& dir, const std::string& command, std::string* out) {
    fs::create_directories(dir / "run");
    ::chmod((dir / "run").c_str(), 0700);
    const std::string env = "QT_QPA_PLATFORM=offscreen XDG_CONFIG_HOME='" + (dir / "config").string() +
                            "' XDG_RUNTIME_DIR='" + (dir / "run").string() + "' ";
    const int status = std::system(
        ("cd '" + dir.path().string() + "' && " + env + command + " > '" + (dir / "out.txt").string() + "' 2>&1")
            .c_str());
    if (out) *out = test::readFile(dir / "out.txt");
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The sample's first three orders have the quantities 3, 25 and 6.
const char* const kDefinition =
    "[Report]\nMasterTable=orders.dbf\nReportName=Values\n\n"
    "[Record]\n"
    "NumField=QTY,F,0.3\n"
    "CalcNum=BEFORE,F,1.3,0,,5,0,0,\"PREVIOUS(QTY)\"\n"
    "CalcNum=TWICE,F,2.3,0,,5,0,0,\"QTY*2\"\n"
    "CalcNum=TWICEBEFORE,F,3.3,0,,5,0,0,\"PREVIOUS(TWICE)\"\n"
    "CalcNum=NONE,F,4.3,0,,5,0,0,\"QTY/0\"\n"
    "TextField=\"end\",F,5.3\n";

struct PrintedValues : ::testing::Test {
    TempDir dir;
    void SetUp() override {
        fs::copy_file(test::sourceFolder() / "samples" / "orders.dbf", dir / "orders.dbf");
        test::writeFile(dir / "values.spt", kDefinition);
        std::string out;
        ASSERT_EQ(runIn(dir, program("kzsample") + " values.spt values.kzd", &out), 0) << out;
    }
    void run(const std::string& printer, const fs::path& file) {
        std::string keys = "RI_REPORT=" + (dir / "values.kzd").string() + "\nRI_PRINTER=" + printer +
                           "\nRI_OUTFILE=" + file.string() + "\nRI_DISPERR=N\n";
        if (printer == "0") keys += "RI_WPTR=K&Z PDF Export\n";
        test::writeFile(dir / "jobs.txt", keys);
        std::string out;
        ASSERT_EQ(runIn(dir, program("kzdrun") + " /Tjobs.txt", &out), 0) << out << test::readFile(dir / "kzdrun.out");
    }
};

TEST_F(PrintedValues, PreviousValuesAndBlankNumbersInCsvAndPdf) {
    run("CSV", dir / "values.csv");
    if (HasFatalFailure()) return;
    std::vector<std::vector<std::string>> rows = test::csvCells(test::readFile(dir / "values.csv"));
    ASSERT_GE(rows.size(), 4u);
    const std::vector<std::vector<std::string>> want = {
        {"3", "", "6", "", ""}, {"25", "3", "50", "6", ""}, {"6", "25", "12", "50", ""}};
    for (std::size_t i = 0; i < want.size(); ++i) {
        std::vector<std::string> row = rows[i + 1];
        row.resize(5);
        EXPECT_EQ(row, want[i]) << "record " << i + 1;
    }

    run("0", dir / "values.pdf");
    if (HasFatalFailure()) return;
    const std::string text = test::commandOutput("pdftotext -layout '" + (dir / "values.pdf").string() + "' -");
    EXPECT_EQ(text.find('*'), std::string::npos) << text;
    // The page's first lines: the numbers each shows, in order.
    std::vector<std::vector<std::string>> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line) && lines.size() < 3;) {
        std::istringstream words(line);
        std::vector<std::string> w;
        for (std::string word; words >> word;) w.push_back(word);
        if (!w.empty() && w.back() == "end") lines.push_back({w.begin(), w.end() - 1});
    }
    EXPECT_EQ(lines,
              (std::vector<std::vector<std::string>>{{"3", "6"}, {"25", "3", "50", "6"}, {"6", "25", "12", "50"}}))
        << text;
}

}  // namespace
}  // namespace kz
