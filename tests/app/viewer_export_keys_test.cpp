// The viewers' exports follow the run's keys and the settings as their
// prints do: the text data file writes numbers and dates as the [Export]
// keys of the settings file say (as the designer's export of the same
// report does), and a page-style export writes the pages asked for.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/kz_app.h"
#include "tests/app/app_fixture.h"
#include "tests/document/doc_test_support.h"

namespace kz {
namespace {

// A viewer run of the control keys in the folder: its exit status.
int runViewer(const test::ProgramFolder& folder, const std::string& keys) {
    const auto file = folder.root / "keys.txt";
    test::writeFile(file, keys);
    // The run status goes beside the control file's run, not the tests'.
    const auto here = std::filesystem::current_path();
    std::filesystem::current_path(folder.root.path());
    int status = -1;
    {
        CKzApp viewer({Edition::Xbase, Role::Viewer}, folder.binFolder());
        EXPECT_TRUE(viewer.InitInstance({file.string()}));
        viewer.RunViewer();
        status = viewer.exitStatus;
    }
    std::filesystem::current_path(here);
    return status;
}

// RI_BEGPAGE and RI_ENDPAGE: a text, rich text or HTML export of a report
// of several pages holds the rows of the pages asked for, and no other.
TEST(ViewerExportPages, APageStyleExportWritesThePagesAskedFor) {
    test::ProgramFolder folder;
    for (const char* d : {"kztxtx", "kzrtfx", "kzhtml"})
        folder.install(test::moduleDir() / (std::string(d) + ".so"), std::string(d) + ".so");
    std::vector<std::string> rows;
    for (int i = 1; i <= 200; ++i) {
        std::string n = "row" + std::to_string(i);
        rows.push_back(n + std::string(10 - n.size(), ' '));
    }
    test::writeFile(folder.root / "rows.dbf", doctest::tableOf({{"NAME", 'C', 10, 0}}, rows));
    test::writeFile(folder.root / "rows.spt", "[Report]\nMasterTable=" + (folder.root / "rows.dbf").string() +
                                                  "\n[Record]\nCharField=NAME,F,0\n");
    const auto report = folder.root / "rows.kzd";
    ASSERT_NO_FATAL_FAILURE(test::runKzsample(folder.root / "rows.spt", report));
    for (const char* type : {"T", "R", "H"}) {
        SCOPED_TRACE(type);
        const auto out = folder.root / (std::string("pages.") + type);
        EXPECT_EQ(runViewer(folder, "RI_REPORT=" + report.string() + "\nRI_PRINTER=" + type + "\nRI_OUTFILE=" +
                                        out.string() + "\nRI_BEGPAGE=2\nRI_ENDPAGE=2\nRI_DISPERR=N\n"),
                  0);
        const std::string text = test::readFile(out);
        // Some fifty rows fit a page: row30 is on the first, row100 on the
        // second, row200 on the last.
        EXPECT_EQ(text.find("row30"), std::string::npos);
        EXPECT_NE(text.find("row100"), std::string::npos);
        EXPECT_EQ(text.find("row200"), std::string::npos);
    }
}

TEST(ViewerCsvSettings, DatesFollowTheExportKeysOfTheSettings) {
    const struct {
        const char* keys;
        const char* firstOrder;  // Greenfield Farms, ordered on 11 January 2026
    } cases[] = {
        {"", "\"Greenfield Farms\",1/11/26,"},
        {"[Export]\nCSVKeepDateFormats=2\n", "\"Greenfield Farms\",1/11/2026,"},
        {"[Export]\nCSVKeepDateFormats=1\n", "\"Greenfield Farms\",11-Jan-26,"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys);
        test::ProgramFolder folder;
        folder.install(test::moduleDir() / "kzcsvx.so", "kzcsvx.so");
        folder.writeSettings(c.keys);
        std::filesystem::path report;
        ASSERT_NO_FATAL_FAILURE(test::makeSampleOrdersReport(folder.root.path(), report));
        const auto csv = folder.root / "orders.csv";
        const auto keys = folder.root / "keys.txt";
        test::writeFile(
            keys, "RI_REPORT=" + report.string() + "\nRI_PRINTER=CSV\nRI_OUTFILE=" + csv.string() + "\nRI_DISPERR=N\n");
        // The run status goes beside the control file's run, not the tests'.
        const auto here = std::filesystem::current_path();
        std::filesystem::current_path(folder.root.path());
        {
            CKzApp viewer({Edition::Xbase, Role::Viewer}, folder.binFolder());
            EXPECT_TRUE(viewer.InitInstance({keys.string()}));
            viewer.RunViewer();
            EXPECT_EQ(viewer.exitStatus, 0);
        }
        std::filesystem::current_path(here);
        EXPECT_NE(test::readFile(csv).find(c.firstOrder), std::string::npos) << test::readFile(csv);
    }
}

}  // namespace
}  // namespace kz
