// A summary export writes each value as a group total that the host names
// after its field and kind ("AMOUNTxMX" for a maximum); the pivot's
// captions name the report's field ("Max of AMOUNT"), as a detail export's
// do. Made through the dialog's logic, run by kzdrun and kzauto, the
// workbook's texts read back by openpyxl.
#include <gtest/gtest.h>

#include <string>

#include "exportlib/export_spec.h"
#include "tests/exportlib/pivot_sample_report.h"
#include "tests/support/test_support.h"

namespace kz::xtab {
namespace {

// Every text of the workbook's pivot sheet, one a line.
std::string workbookTexts(const std::filesystem::path& workbook) {
    return test::commandOutput(
        "/usr/bin/python3 -c \"import openpyxl,sys\n"
        "s=openpyxl.load_workbook(sys.argv[1])['Report Export PivotTable']\n"
        "[print(c) for r in s.iter_rows(values_only=True) for c in r if isinstance(c,str)]\" '" +
        workbook.string() + "'");
}

TEST(PivotSummaryCaptions, AGroupTotalIsCaptionedByItsField) {
    const struct {
        int type;
        const char* caption;
        const char* suffix;
    } cases[] = {{kValueMax, "Max of AMOUNT\n", "AMOUNTxMX"},
                 {kValueSum, "Sum of AMOUNT\n", "AMOUNTxSM"},
                 {kValueCount, "Count of AMOUNT\n", "AMOUNTxCT"}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.caption);
        test::TempDir dir;
        ASSERT_NO_FATAL_FAILURE(test::makePivotSampleReport(dir.path(), {"AMOUNT", k.type, true}));
        const std::filesystem::path workbook = dir / "pivot.xlsx";
        ASSERT_EQ(test::runPivotThroughViewer(dir.path(), workbook), 0) << test::readFile(dir / "log.txt");
        const std::string texts = workbookTexts(workbook);
        // The data beside the pivot keeps the exported column's own name.
        EXPECT_NE(texts.find(std::string(k.suffix) + "\n"), std::string::npos) << texts;
        EXPECT_NE(texts.find(k.caption), std::string::npos) << texts;
        EXPECT_EQ(texts.find(std::string(" of ") + k.suffix), std::string::npos) << texts;
    }
}

}  // namespace
}  // namespace kz::xtab
