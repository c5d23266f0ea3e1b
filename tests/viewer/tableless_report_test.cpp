// A report without a master table (texts and calculations of no table):
// kzdrun prints its bands once, its one record among them, and says no
// "No records found".
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "document/report_script.h"
#include "tests/document/saved_instant_report.h"
#include "tests/support/test_support.h"

namespace kz::test {
namespace {

std::string program(const char* name) {
    return (std::filesystem::path(kz::test::buildFolder()) / "bin" / name).string();
}

// The search resumes one character past the start of each match, so overlapping matches count too:
// "aa" is found twice in "aaa".
std::size_t count(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

TEST(TablelessReport, KzdrunPrintsItsBandsOnce) {
    TempDir dir;
    // A copy in the temporary folder, because the table is deleted before the run and the sample
    // must stay.
    std::filesystem::copy_file(sourceFolder() / "samples" / "orders.dbf", dir / "orders.dbf");
    writeFile(dir / "tableless.spt",
              "[Report]\nMasterTable=orders.dbf\n\n[Title]\nTextField=\"Memo title\",F,0,0,B\n\n"
              "[PageHeader]\nTextField=\"Page head\",F,0,0\n\n"
              "[Record]\nCalcChar=Once,F,0,0,,20,\"'record '+LTRIM(STR(2*21))\"\n\n"
              "[PageFooter]\nTextField=\"Page foot\",F,0,0\n\n[Summary]\nTextField=\"The summary\",F,0,0\n");
    // The definition needs a table to read; the report keeps none.
    ASSERT_NO_FATAL_FAILURE(
        doctest::saveNewReport(dir / "orders.dbf", dir / "tableless.kzd", [&](CKzDoc& doc, CKzComposite& model) {
            doc.paths.set(kPathMasterTable, (dir / "orders.dbf").string());
            doc::ModelScriptHost host(doc, model);
            doc::ScriptResult result;
            // A failed ASSERT here leaves only the lambda; the ASSERT_NO_FATAL_FAILURE around the
            // call is what then ends the test.
            ASSERT_EQ(doc::ReadReportScript(doc, dir / "tableless.spt", host, &result), Outcome::Done);
            // The table is closed and its path emptied only after the script has been read against
            // it, and before the report is saved.
            model.CloseTable(0, true);
            doc.paths.set(kPathMasterTable, "");
            doc.UpdateLastBandLine();
            doc.reportOpen = true;
        }));
    // With the table gone, the run cannot get its one record from it.
    std::filesystem::remove(dir / "orders.dbf");

    const std::string pdf = (dir / "tableless.pdf").string();
    writeFile(dir / "keys.txt", "RI_REPORT=" + (dir / "tableless.kzd").string() +
                                    "\nRI_PRINTER=0\nRI_WPTR=K&Z PDF Export\nRI_OUTFILE=" + pdf + "\nRI_DISPERR=N\n");
    std::filesystem::create_directories(dir / "run");
    // The cd comes first because keys.txt and log.txt are relative names; the settings after &&
    // apply to kzdrun alone.
    const int status = std::system(("cd '" + dir.path().string() + "' && QT_QPA_PLATFORM=offscreen XDG_CONFIG_HOME='" +
                                    (dir / "config").string() + "' XDG_RUNTIME_DIR='" + (dir / "run").string() + "' " +
                                    program("kzdrun") + " keys.txt > log.txt 2>&1")
                                       .c_str());
    const std::string out = readFile(dir / "kzdrun.out");
    // std::system returns a wait status, so the exit code is read only once WIFEXITED holds.
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << readFile(dir / "log.txt") << out;
    EXPECT_EQ(out.find("No records found"), std::string::npos) << out;
    const std::string text = commandOutput("pdftotext -layout '" + pdf + "' -");
    // "record 42" appears nowhere in the definition: STR(2*21) gives 42 with leading blanks, LTRIM
    // drops them, so finding it shows the calculation ran. A count of 0 means a lost band, 2 a
    // repeated one.
    for (const char* band : {"Memo title", "Page head", "record 42", "Page foot", "The summary"})
        EXPECT_EQ(count(text, band), 1u) << band << "\n" << text;
    // sed keeps just the number from pdfinfo's Pages line, with its newline.
    EXPECT_EQ(commandOutput("pdfinfo '" + pdf + "' | sed -n 's/^Pages: *//p'"), "1\n");
}

}  // namespace
}  // namespace kz::test
