// The viewers' text data file export writes numbers and dates as the
// [Export] keys of the settings file say, as the designer's export of the
// same report does.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/kz_app.h"
#include "tests/app/app_fixture.h"

namespace kz {
namespace {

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
