// The launcher as a person works it: a set of two reports made through
// the main window (Reports > Add with the file dialog, the destination
// from the Report Destination box), saved with Save As, the window closed,
// the set opened again with File > Open and run with Reports > Run Set
// through the real run-time library and viewer: one PDF, one CSV, and the
// log says both ran.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QListWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>

#include "batch/launcher_window.h"
#include "launcher/launcher_session.h"
#include "platform/ui/file_dialog.h"
#include "platform/ui/message_dialog.h"
#include "platform/ui/test_hook.h"
#include "runapi/binding/runtime_library.h"
#include "tests/batchstart/launcher_program.h"
#include "tests/support/csv_rows.h"
#include "tests/support/sample_report.h"
#include "tests/support/test_support.h"

namespace kz::batchstart {
namespace {

using kz::test::readFile;

struct Launcher : test::LauncherProgram {
    explicit Launcher(const std::filesystem::path& dir) : LauncherProgram(dir, false) {}
};

TEST(WindowRun, ASetMadeSavedReopenedAndRunThroughTheWindow) {
    kz::test::TempDir dir;
    ASSERT_NO_FATAL_FAILURE(kz::test::copySampleOrdersReport(dir.path()));
    kz::test::useOwnUserFolders(dir.path());

    QWidget* owner = nullptr;
    ui::installMessageHandler([&owner] { return owner; }, [] { return std::string(launcher::kLauncherTitle); });
    ui::QtFileDialogs files([&owner] { return owner; });
    setFileDialogs(&files);
    ui::TestHook hook;
    const std::string path = (dir / "Daily.set").string();
    {
        Launcher l(dir.path());
        owner = &l.window;
        // What the Report Destination box leaves in the item, for each
        // press of its check box.
        std::vector<std::function<void(launcher::ReportItem&)>> destinations = {
            [&](launcher::ReportItem& it) {
                it.RI_PRINTER = ' ';
                it.Printer = "K&Z PDF Export";
                it.RI_OUTFILE = (dir / "orders.pdf").string();
            },
            [&](launcher::ReportItem& it) {
                it.RI_PRINTER = 'C';
                it.RI_OUTFILE = (dir / "orders.csv").string();
            }};
        std::size_t next = 0;
        l.window.setDialogOpener(launcher::ItemDialog::Output, [&](QWidget*, launcher::LauncherSession& s) {
            destinations.at(next++)(*s.set.current());
            return true;
        });
        for (int i = 0; i < 2; ++i) {
            hook.answerFile((dir / "orders.kzd").string());
            l.trigger("mnuReportsAdd");
            l.press("chkOutput");
        }
        auto* list = l.window.findChild<QListWidget*>("lstReports");
        ASSERT_EQ(list->count(), 2);
        EXPECT_EQ(list->item(0)->text(), "orders (Xbase)");
        EXPECT_TRUE(l.session.set.Changed);
        hook.answerFile(path);
        l.trigger("mnuFileSaveAs");
        EXPECT_EQ(l.window.windowTitle(), "Daily.set - Batchstart Launcher");
        EXPECT_TRUE(l.window.close());
        l.session.end();
    }
    {
        Launcher l(dir.path());
        owner = &l.window;
        hook.answerFile(path);
        l.trigger("mnuFileOpen");
        ASSERT_EQ(l.session.set.ItemCount(), 2);
        l.trigger("mnuReportsRunSet");
        const std::string pdf = kz::test::commandOutput("pdftotext -layout '" + (dir / "orders.pdf").string() + "' -");
        EXPECT_NE(pdf.find("Orders by city"), std::string::npos) << pdf;
        const auto rows = kz::test::csvRows(readFile(dir / "orders.csv"));
        EXPECT_GE(rows.size(), 2u);
        const std::string log = readFile(dir / "Daily.log");
        EXPECT_NE(log.find("\r\nSet=" + path), std::string::npos) << log;
        EXPECT_NE(log.find("orders (Xbase) // Lo="), std::string::npos) << log;
        EXPECT_NE(log.find("//Output: C " + (dir / "orders.csv").string()), std::string::npos) << log;
        EXPECT_EQ(log.find("!!"), std::string::npos) << log;
        l.session.end();
    }
    for (const auto& w : hook.shown()) EXPECT_NE(w.kind, ui::ShownWindow::Message) << "a message: " << w.text;
    setFileDialogs(nullptr);
}

}  // namespace
}  // namespace kz::batchstart
