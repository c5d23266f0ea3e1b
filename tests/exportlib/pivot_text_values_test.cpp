// A text field chosen as a pivot's value: counted, or refused for a sum,
// average, deviation or variance with the dialog's own message (the export
// then does not run), never totalled as the bytes of its text read as a
// number. Made through the dialog's logic, run by kzdrun and kzauto, the
// workbook read back by openpyxl.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "exportlib/export_spec.h"
#include "tests/exportlib/pivot_sample_report.h"
#include "tests/support/test_support.h"

namespace kz::xtab {
namespace {

// Every number of the workbook's pivot sheet, one a line ("%.17g").
std::string workbookNumbers(const std::filesystem::path& workbook) {
    return test::commandOutput(
        "/usr/bin/python3 -c \"import openpyxl,sys\n"
        "s=openpyxl.load_workbook(sys.argv[1])['Report Export PivotTable']\n"
        "[print('%.17g' % c) for r in s.iter_rows(values_only=True) for c in r"
        " if isinstance(c,(int,float)) and not isinstance(c,bool)]\" '" +
        workbook.string() + "'");
}

TEST(PivotTextValues, ATextValueIsCountedOrRefusedNeverReadAsANumber) {
    const struct {
        int type;
        bool refused;
    } cases[] = {{kValueCount, false}, {kValueSum, true},    {kValueAverage, true}, {kValueMin, false},
                 {kValueMax, false},   {kValueStdDev, true}, {kValueVariance, true}};
    for (const auto& k : cases) {
        SCOPED_TRACE("value type " + std::to_string(k.type));
        test::TempDir dir;
        std::vector<std::string> said;
        ASSERT_NO_FATAL_FAILURE(test::makePivotSampleReport(dir.path(), {"CUSTOMER", k.type, true}, &said));
        const std::filesystem::path workbook = dir / "pivot.xlsx";
        const int status = test::runPivotThroughViewer(dir.path(), workbook);
        const std::string log = test::readFile(dir / "log.txt");
        if (k.refused) {
            ASSERT_EQ(said.size(), 1u);
            EXPECT_NE(said[0].find("CUSTOMER] for export. Export canceled."), std::string::npos) << said[0];
            EXPECT_FALSE(std::filesystem::exists(workbook)) << workbookNumbers(workbook);
            continue;
        }
        EXPECT_TRUE(said.empty()) << said[0];
        EXPECT_EQ(status, 0) << log;
        ASSERT_TRUE(std::filesystem::exists(workbook)) << log;
        // Counts are whole numbers of at least one; a minimum or maximum of
        // texts has no number at all (only the month headings are).
        const std::string numbers = workbookNumbers(workbook);
        std::istringstream in(numbers);
        for (std::string line; std::getline(in, line);) {
            const double v = std::stod(line);
            EXPECT_GE(v, 1.0) << line;
            EXPECT_EQ(v, static_cast<double>(static_cast<long long>(v))) << line;
        }
    }
}

}  // namespace
}  // namespace kz::xtab
