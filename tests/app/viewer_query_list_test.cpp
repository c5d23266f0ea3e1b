// The viewer's query list before a run (RI_QUERY "I" or "?"): the run
// shows the designer's query list over the report it read, goes on with the
// query the user leaves it with OK, and is cancelled by its Cancel.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cstdlib>
#include <functional>

#include "app/kz_app.h"
#include "platform/ui/template_dialog.h"
#include "tests/app/app_fixture.h"
#include "tests/app/dialog_driving.h"

namespace kz {
namespace {

using test::choose;
using test::control;
using test::press;
using test::whenUp;

struct ViewerQueryList : ::testing::Test {
    test::ProgramFolder folder;
    std::filesystem::path report, csv;
    void SetUp() override {
        folder.install(test::moduleDir() / "kzcsvx.so", "kzcsvx.so");
        csv = folder.root / "orders.csv";
        ASSERT_NO_FATAL_FAILURE(test::makeSampleOrdersReport(folder.root.path(), report));
        ui::addTemplateFolder((test::sourceFile("resources") / "ui").string());
    }
    // A viewer run of the report to CSV with this query letter: its exit status.
    int run(char query) {
        const auto keys = folder.root / "keys.txt";
        test::writeFile(keys, "RI_REPORT=" + report.string() + "\nRI_PRINTER=CSV\nRI_OUTFILE=" + csv.string() +
                                  "\nRI_DISPERR=N\nRI_QUERY=" + std::string(1, query) + "\n");
        // The run status goes beside the control file's run, not the tests'.
        const auto here = std::filesystem::current_path();
        std::filesystem::current_path(folder.root.path());
        CKzApp viewer({Edition::Xbase, Role::Viewer}, folder.binFolder());
        EXPECT_TRUE(viewer.InitInstance({keys.string()}));
        viewer.RunViewer();
        std::filesystem::current_path(here);
        return viewer.exitStatus;
    }
    long rows() {
        const std::string text = test::readFile(csv);
        return std::count(text.begin(), text.end(), '\n');
    }
};

TEST_F(ViewerQueryList, TheRunGoesOnWithTheQueryLeftWithOkAndEndsOnCancel) {
    // "I": the list starts empty, so its editor opens at once.
    whenUp("DQEdit", [](QDialog* e) {
        choose(e, 214, "QTY");
        choose(e, 204, "greater than");
        auto* value = control<QLineEdit>(e, 1079);
        value->setFocus();
        QTest::keyClicks(value, "10");
        whenUp("DQList", [](QDialog* list) {
            EXPECT_EQ(control<QListWidget>(list, 200)->count(), 1);
            press(list, 1);
        });
        press(e, 1);
    });
    EXPECT_EQ(run('I'), 0);
    EXPECT_EQ(rows(), 7);  // the names and the six orders over 10

    // "?": the report's own query (none), cancelled: no run.
    std::filesystem::remove(csv);
    whenUp("DQEdit", [](QDialog* e) { press(e, 2); });
    run('?');
    EXPECT_FALSE(std::filesystem::exists(csv));
    EXPECT_NE(test::readFile(folder.root / "kzdrun.out").find("RO_EMSG=Report canceled"), std::string::npos)
        << test::readFile(folder.root / "kzdrun.out");
}

}  // namespace
}  // namespace kz
