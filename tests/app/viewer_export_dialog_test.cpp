// The viewer's export dialog: a run whose destination prompt is left with
// Export shows the export type list (no Help, no mail), runs the chosen
// type's option dialog and exports with it; the list closed without
// exporting ends the run with nothing written.
#include <gtest/gtest.h>

#include <QDialog>
#include <QListWidget>
#include <QTest>
#include <algorithm>
#include <cstdlib>

#include "app/kz_app.h"
#include "platform/ui/template_dialog.h"
#include "tests/app/app_fixture.h"
#include "tests/app/dialog_driving.h"

namespace kz {
namespace {

using test::click;
using test::control;
using test::press;
using test::whenUp;

struct ViewerExportDialog : ::testing::Test {
    test::ProgramFolder folder;
    std::filesystem::path report, csv;
    void SetUp() override {
        folder.install(test::moduleDir() / "kzcsvx.so", "kzcsvx.so");
        csv = folder.root / "chosen.csv";
        ASSERT_NO_FATAL_FAILURE(test::makeSampleOrdersReport(folder.root.path(), report));
        ui::addTemplateFolder((test::sourceFile("resources") / "ui").string());
    }
    // A viewer run that asks for its destination: its exit status.
    int run() {
        const auto keys = folder.root / "keys.txt";
        test::writeFile(keys, "RI_REPORT=" + report.string() + "\nRI_PRINTER=?\nRI_DISPERR=N\n");
        const auto here = std::filesystem::current_path();
        std::filesystem::current_path(folder.root.path());
        CKzApp viewer({Edition::Xbase, Role::Viewer}, folder.binFolder());
        EXPECT_TRUE(viewer.InitInstance({keys.string()}));
        viewer.RunViewer();
        std::filesystem::current_path(here);
        return viewer.exitStatus;
    }
    // The destination prompt left with Export, then `list` on the export list.
    void exportThrough(std::function<void(QDialog*)> list) {
        whenUp("PRTDEST", [list](QDialog* d) {
            click(d, 103);
            whenUp("DEXPDLG", list);
            press(d, 1);
        });
    }
};

TEST_F(ViewerExportDialog, TheChosenTypeExportsWithItsOptions) {
    const std::string target = csv.string();
    exportThrough([target](QDialog* d) {
        EXPECT_FALSE(control<QWidget>(d, 300)->isVisible());   // no Help
        EXPECT_FALSE(control<QWidget>(d, 1006)->isVisible());  // no mail
        auto* types = control<QListWidget>(d, 1003);
        const auto found = types->findItems("Text Data File", Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1);
        types->setCurrentItem(found.front());
        whenUp("IDD_CSV_EXPORT", [target](QDialog* o) {
            auto* name = control<QLineEdit>(o, 1000);
            name->setFocus();
            name->selectAll();
            QTest::keyClicks(name, QString::fromStdString(target));
            press(o, 1001);
        });
        press(d, 1);
    });
    EXPECT_EQ(run(), 0) << test::readFile(folder.root / "kzdrun.out");
    const std::string text = test::readFile(csv);
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 13);  // the names and the twelve orders
}

// The list offers the export entries as the designer's does (here one the
// settings file names); picked and edited, the library has the viewer export
// its chosen fields, and the run ends done.
TEST_F(ViewerExportDialog, AnExportEntryRunsItsLibrary) {
    folder.install(test::testModule("kzexptest"), "kzexptest.so");
    folder.install(test::moduleDir() / "kzdbfx.so", "kzdbfx.so");
    folder.writeSettings("[Export]\nExport1=RunDbase,kzexptest.so\n");
    const std::string target = (folder.root / "chosen.dbf").string();
    ::setenv("KZEXPTEST_OUTPUT", target.c_str(), 1);
    exportThrough([](QDialog* d) {
        auto* types = control<QListWidget>(d, 1003);
        const auto found = types->findItems("RunDbase", Qt::MatchStartsWith);
        EXPECT_EQ(found.size(), 1);
        if (found.size() != 1) return press(d, 2);
        types->setCurrentItem(found.front());
        press(d, 1);
    });
    const int status = run();
    ::unsetenv("KZEXPTEST_OUTPUT");
    EXPECT_EQ(status, 0) << test::readFile(folder.root / "kzdrun.out");
    EXPECT_EQ(test::readFile(target + ".rc"), "0");
    EXPECT_TRUE(std::filesystem::exists(target));
}

TEST_F(ViewerExportDialog, TheListClosedExportsNothing) {
    exportThrough([](QDialog* d) { press(d, 2); });
    EXPECT_NE(run(), 0);
    EXPECT_FALSE(std::filesystem::exists(csv));
}

}  // namespace
}  // namespace kz
