// A report saved by older builds names its master table relative to the
// folder the designer was started in ("data/orders.dbf"). kzdrun, started
// anywhere and reading a working copy of the report, finds the table beside
// the report as the designer does.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "document/model_load.h"
#include "tests/document/saved_instant_report.h"
#include "tests/support/test_support.h"

namespace kz::test {
namespace {

namespace fs = std::filesystem;

std::string program(const char* name) { return (buildFolder() / "bin" / name).string(); }

TEST(RelativeMaster, KzdrunFindsTheTableBesideTheReport) {
    TempDir dir;
    fs::create_directories(dir / "data");
    fs::create_directories(dir / "elsewhere");
    fs::create_directories(dir / "run");
    ::chmod((dir / "run").c_str(), 0700);
    fs::copy_file(sourceFolder() / "samples" / "orders.dbf", dir / "data" / "orders.dbf");
    const fs::path report = dir / "data" / "old.kzd";
    // The report as older builds stored it: the table's name relative to
    // the designer's start folder, not marked as lying beside the report.
    ASSERT_NO_FATAL_FAILURE(
        doctest::saveInstantReport(dir / "data" / "orders.dbf", report, [](CKzDoc& d, CKzComposite& m) {
            d.onReportSaving = [&m](CKzDoc& doc) {
                doc::storeModelIntoContent(doc, m);
                doc.content.masterPath = "data/orders.dbf";
                doc.content.masterInReportDir = false;
            };
        }));

    const std::string csv = (dir / "out.csv").string();
    writeFile(dir / "elsewhere" / "keys.txt",
              "RI_REPORT=" + report.string() + "\nRI_PRINTER=CSV\nRI_OUTFILE=" + csv + "\nRI_DISPERR=N\n");
    const int status =
        std::system(("cd '" + (dir / "elsewhere").string() + "' && QT_QPA_PLATFORM=offscreen " + "XDG_CONFIG_HOME='" +
                     (dir / "config").string() + "' XDG_RUNTIME_DIR='" + (dir / "run").string() + "' timeout 60 " +
                     program("kzdrun") + " /Tkeys.txt > log.txt 2>&1 < /dev/null")
                        .c_str());
    const std::string out = readFile(dir / "elsewhere" / "kzdrun.out");
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << readFile(dir / "elsewhere" / "log.txt") << out;
    EXPECT_NE(out.find("RO_ECODE=N\r\nRO_EMSG=\r\n"), std::string::npos) << out;
    ASSERT_TRUE(fs::exists(csv)) << out;
    // The sample table's records reached the export.
    const std::string rows = readFile(csv);
    EXPECT_GT(std::count(rows.begin(), rows.end(), '\n'), 10) << rows;
}

}  // namespace
}  // namespace kz::test
