// The viewer waits for a table another program locks with its window
// served between the pauses: the window keeps answering, and closing it
// cancels the wait and the run, which ends with its cancelled status.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <string>
#include <utility>

#include "app/kz_app.h"
#include "app/main_frame.h"
#include "platform/dialogs/dialog_runner.h"
#include "platform/ui/template_dialog.h"
#include "platform/files/xb_file.h"
#include "tests/app/app_fixture.h"
#include "tests/document/doc_test_support.h"
#include "tests/document/saved_instant_report.h"
#include "tests/support/other_programs_lock.h"

namespace kz {
namespace {

TEST(ViewerLockWait, TheWindowIsServedAndItsCloseCancelsTheRun) {
    test::ProgramFolder folder;
    test::TempDir work;
    std::string table = doctest::dbfTable({{"CITY", 'C', 8, 0}});
    table.pop_back();
    table[4] = 1;
    test::writeFile(work / "CITY.DBF", table + " Oslo    \x1A");
    doctest::saveInstantReport(work / "CITY.DBF", work / "city.kzd");
    // Three tries of one pause: without the window served, the run gives
    // up after them with the lock's message.
    std::filesystem::create_directories(folder.config / "kzreport");
    test::writeFile(folder.config / "kzreport" / "kzd.ini", "[Special]\nLockWaitTries=3\nLockWaitSeconds=1\n");
    test::writeFile(work / "jobs.txt", "RI_REPORT=" + (work / "city.kzd").string() +
                                           "\nRI_PRINTER=0\nRI_WPTR=K&Z PDF Export\nRI_OUTFILE=" +
                                           (work / "city.pdf").string() + "\nRI_DISPERR=N\n");
    test::OtherProgramsLock lock(work / "CITY.DBF");
    ASSERT_TRUE(lock.held());

    CKzApp app({Edition::Xbase, Role::Viewer}, folder.binFolder());
    ASSERT_TRUE(app.InitInstance({"/O" + (work / "status.out").string(), "/T" + (work / "jobs.txt").string()}));
    // The user closes the window during the first pause of the wait: the
    // close reaches the window only when the wait serves its events.
    const ReadGuard saved = readGuard();
    QTimer closer;
    closer.setSingleShot(true);
    QObject::connect(&closer, &QTimer::timeout, [&] { app.mainFrame()->close(); });
    bool closed = false;
    readGuard().pauseOneSecond = [&] {
        if (!std::exchange(closed, true)) closer.start(0);
    };
    app.RunViewer();
    readGuard() = saved;
    EXPECT_TRUE(closed);
    EXPECT_EQ(app.exitStatus, 3);  // cancelled
    const std::string status = test::readFile(work / "status.out");
    EXPECT_NE(status.find("RO_ECODE=C\r\n"), std::string::npos) << status;
    EXPECT_NE(status.find("RO_EMSG=Report canceled\r\n"), std::string::npos) << status;
    EXPECT_FALSE(std::filesystem::exists(work / "city.pdf"));
}

// The "Printing" dialog open while the records wait: its Cancel, heard
// between the pauses, ends the wait and the run as closing the window does.
TEST(ViewerLockWait, CancelInThePrintingDialogEndsTheWait) {
    test::ProgramFolder folder;
    test::TempDir work;
    std::string table = doctest::dbfTable({{"CITY", 'C', 8, 0}});
    table.pop_back();
    table[4] = 3;
    test::writeFile(work / "CITY.DBF", table + " Oslo     Bergen   Narvik  \x1A");
    doctest::saveInstantReport(work / "CITY.DBF", work / "city.kzd");
    std::filesystem::create_directories(folder.config / "kzreport");
    test::writeFile(folder.config / "kzreport" / "kzd.ini", "[Special]\nLockWaitTries=3\nLockWaitSeconds=1\n");
    test::writeFile(work / "jobs.txt", "RI_REPORT=" + (work / "city.kzd").string() +
                                           "\nRI_PRINTER=0\nRI_WPTR=K&Z PDF Export\nRI_OUTFILE=" +
                                           (work / "city.pdf").string() + "\nRI_DISPERR=N\n");
    CKzApp app({Edition::Xbase, Role::Viewer}, folder.binFolder());
    ASSERT_TRUE(app.InitInstance({"/O" + (work / "status.out").string(), "/T" + (work / "jobs.txt").string()}));
    // The other program locks the records, not the header: the table opens
    // and the wait comes when the pages read their records.
    test::OtherProgramsLock lock(work / "CITY.DBF", static_cast<off_t>(table.size()));
    ASSERT_TRUE(lock.held());
    const ReadGuard saved = readGuard();
    bool pressed = false;
    readGuard().pauseOneSecond = [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* d = qobject_cast<QDialog*>(w);
            auto* cancel = d && d->isVisible() && d->windowTitle() == "Printing"
                               ? qobject_cast<QPushButton*>(ui::dialogItem(d, kIdDlgCancel))
                               : nullptr;
            if (cancel && cancel->isVisible() && !std::exchange(pressed, true))
                QTest::mouseClick(cancel, Qt::LeftButton);
        }
    };
    app.RunViewer();
    readGuard() = saved;
    EXPECT_TRUE(pressed) << "no Printing dialog while the records waited";
    EXPECT_EQ(app.exitStatus, 3);
    const std::string status = test::readFile(work / "status.out");
    EXPECT_NE(status.find("RO_ECODE=C\r\n"), std::string::npos) << status;
    EXPECT_FALSE(std::filesystem::exists(work / "city.pdf"));
}

}  // namespace
}  // namespace kz
