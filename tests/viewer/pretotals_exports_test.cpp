// kzdrun exports the sample grouped by city with a pre-processed total of
// each city's amount and one of all amounts on the record line, to every
// record-style export: read back by its reader, each row carries its own
// city's total and the grand total, as SQLite's GROUP BY over the same
// table gives them, and the run leaves no totals file in the work folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "document/report_codec.h"
#include "platform/storage/compound_file.h"
#include "tests/document/report_file.h"
#include "tests/support/sample_report.h"
#include "tests/support/test_support.h"

namespace kz::test {
namespace {

std::string program(const char* name) { return (buildFolder() / "bin" / name).string(); }

// The report's content as the viewer reads it.
doc::ReportContent readContent(const std::filesystem::path& report) {
    doc::ReportContent content;
    std::string why;
    auto root = storage::readCompoundFile(report, &why);
    EXPECT_TRUE(root) << why;
    if (!root) return content;
    const storage::Element* contents = root->find("Contents");
    EXPECT_NE(contents, nullptr);
    if (!contents) return content;
    doc::MemoryRecordSource src(contents->data.data(), contents->data.size());
    EXPECT_EQ(doc::decodeReport(src, doc::Encoding::Storage, &content).status, doc::DecodeStatus::Ok);
    return content;
}

// Files of the run left in the private work folder.
std::vector<std::string> workFiles(const std::filesystem::path& run) {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(run / "kzreport", ec))
        names.push_back(e.path().filename().string());
    return names;
}

struct PretotalsExports : ::testing::Test {
    TempDir dir;
    void SetUp() override {
        useOwnUserFolders(dir.path());
        std::filesystem::copy_file(sourceFolder() / "samples" / "orders.dbf", dir / "orders.dbf");
        writeFile(dir / "report.spt",
                  "[Report]\nMasterTable=orders.dbf\n"
                  "[GroupHeader1]\nCharField=CITY,T,0,0,B\n"
                  "[Record]\n"
                  "CharField=CUSTOMER,F,0.3\n"
                  "NumField=AMOUNT,F,3.0,,,8,2,0\n"
                  "CalcNum=CityTotal,F,4.5,0,,8,2,0,1,AMOUNT,1,E,F\n"
                  "CalcNum=AllTotal,F,6.0,0,,8,2,0,1,AMOUNT,G,E,F\n"
                  "[Sort]\nSortField1=CITY\nGroupField1=CITY\n");
        ASSERT_NO_FATAL_FAILURE(makeSampleReport(dir / "report.spt", dir / "report.kzd"));
    }
};

TEST_F(PretotalsExports, EveryRowCarriesItsOwnGroupsTotalInEveryRecordStyleExport) {
    // "customer|amount|city total|grand total" per order, by city.
    std::string want =
        commandOutput("/usr/bin/python3 '" + sourceFile("tests/document/group_oracle.py").string() + "' '" +
                      (dir / "orders.dbf").string() +
                      "' \"SELECT printf('%s|%.2f|%.2f|%.2f', CUSTOMER, AMOUNT, c.total, g.total) FROM t "
                      "JOIN (SELECT CITY, sum(AMOUNT) total FROM t GROUP BY CITY) c USING (CITY), "
                      "(SELECT sum(AMOUNT) total FROM t) g ORDER BY t.CITY, recno\"");
    if (want.empty()) GTEST_SKIP() << "python3-dbfread is not installed";
    ASSERT_NE(want.find("Greenfield Farms|310.00|1179.90|16641.05"), std::string::npos) << want;

    struct Case {
        const char* printer;  // RI_PRINTER
        const char* reader;   // of export_rows.py
        int fileType;         // of the text data file (0: as the report keeps it)
        const char* separator;
        const char* file;
    };
    const Case cases[] = {
        {"C", "csv", 1, "", "orders.csv"},        {"C", "tab", 2, "", "orders.tab"},
        {"C", "semicolon", 4, ";", "orders.txt"}, {"C", "fixed", 3, "", "orders.fix"},
        {"M", "csv", 0, "", "merge.csv"},         {"X", "dbf", 0, "", "orders.dbf.out"},
        {"W", "xls", 0, "", "orders.xls"},
    };
    const doc::ReportContent saved = readContent(dir / "report.kzd");
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.printer) + " " + c.reader);
        doc::ReportContent content = saved;
        if (c.fileType) {
            doc::ExportFile data;
            data.type = 121;  // the text data file's options
            data.exportType = 6;
            data.option1 = 60;  // the record band
            data.option2 = static_cast<std::uint8_t>(c.fileType);
            data.option3 = 1;  // field names first
            data.delimiter = c.separator;
            data.fileName = (dir / c.file).string();
            content.exportFiles = {data};
        }
        ASSERT_NO_FATAL_FAILURE(writeReportFile(dir / "report.kzd", content));
        // The dBASE export's own name: the table read is orders.dbf.
        const std::filesystem::path out = dir / (std::string(c.reader) == "dbf" ? "export.dbf" : c.file);
        writeFile(dir / "keys.txt", "RI_REPORT=" + (dir / "report.kzd").string() + "\nRI_PRINTER=" + c.printer +
                                        "\nRI_OUTFILE=" + out.string() + "\nRI_DISPERR=N\n");
        const int status = std::system(("cd '" + dir.path().string() + "' && QT_QPA_PLATFORM=offscreen " +
                                        program("kzdrun") + " keys.txt > log.txt 2>&1")
                                           .c_str());
        ASSERT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 0)
            << readFile(dir / "log.txt") << readFile(dir / "kzdrun.out");
        const std::string got =
            commandOutput("/usr/bin/python3 '" + sourceFile("tests/viewer/data/export_rows.py").string() + "' " +
                          c.reader + " '" + out.string() + "' 2>&1");
        EXPECT_EQ(got, want);
        const std::vector<std::string> left = workFiles(dir / "run");
        EXPECT_TRUE(std::none_of(left.begin(), left.end(), [](const std::string& f) {
            return f.ends_with(".TOT") || f.ends_with(".GF#");
        })) << testing::PrintToString(left);
    }
}

}  // namespace
}  // namespace kz::test
