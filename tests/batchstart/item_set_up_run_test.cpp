// A report item set up only through the launcher's own dialogs, as a user
// does it: the report added from the file dialog, then the Report
// Destination (the PDF printer to a typed file), Page Settings (pages 2
// to 3), Queries (an override row built from the report's own fields),
// Master Table Info (the branch's copy of the table) and Parameters boxes
// pressed and worked with clicks and keys; the set saved, the window
// closed, the set opened again and run through the real run-time library
// and viewer. The PDF read back has exactly the two pages asked for,
// holding the rows the query and the other table give; the log tells the
// query and the parameter.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>

#include "batch/item_dialogs.h"
#include "batch/launcher_window.h"
#include "launcher/launcher_session.h"
#include "platform/ui/file_dialog.h"
#include "platform/ui/message_dialog.h"
#include "platform/ui/test_hook.h"
#include "runapi/binding/runtime_library.h"
#include "tests/batchstart/launcher_program.h"
#include "tests/launcher_dialogs/launcher_dialog_support.h"
#include "tests/support/sample_report.h"
#include "tests/support/test_support.h"

namespace kz::batchstart {
namespace {

using kz::test::commandOutput;
using kz::test::readFile;
using launcher::test::clickOn;
using launcher::test::find;
using launcher::test::typeInto;
using launcher::test::whenModal;

// The launcher with every item dialog wired. Pressing a Runtime Settings
// box works its dialog by the step given before; the box then shows what
// the dialog left.
struct Launcher : test::LauncherProgram {
    explicit Launcher(const std::filesystem::path& dir) : LauncherProgram(dir, true) {}
    void press(const char* box) {
        if (QCheckBox* b = LauncherProgram::press(box)) {
            EXPECT_TRUE(b->isChecked()) << box;
        }
    }
};

// Picks the combo box's entry of that text from the keyboard.
void pickText(QWidget* d, const char* name, const QString& text) {
    auto* box = find<QComboBox>(d, name);
    const int index = box->findText(text);
    ASSERT_GE(index, 0) << name << ": " << text.toStdString();
    box->setFocus();
    QTest::keyClick(box, Qt::Key_Home);
    for (int i = 0; i < index; ++i) QTest::keyClick(box, Qt::Key_Down);
    EXPECT_EQ(box->currentText(), text) << name;
}

int pageCount(const std::filesystem::path& pdf) {
    const std::string info = commandOutput("pdfinfo '" + pdf.string() + "' 2>&1");
    const std::size_t at = info.find("Pages:");
    return at == std::string::npos ? -1 : std::atoi(info.c_str() + at + 6);
}

std::string pdfPage(const std::filesystem::path& pdf, int page) {
    const std::string n = std::to_string(page);
    return commandOutput("pdftotext -layout -f " + n + " -l " + n + " '" + pdf.string() + "' - 2>&1");
}

// The sample table with one customer renamed: the branch's copy.
void writeBranchTable(const std::filesystem::path& from, const std::filesystem::path& to) {
    std::string bytes = readFile(from);
    const std::string was = "Riverside Print", now = "Quayside Hire  ";
    const std::size_t at = bytes.find(was);
    ASSERT_NE(at, std::string::npos);
    bytes.replace(at, was.size(), now);
    kz::test::writeFile(to, bytes);
}

TEST(ItemSetUp, ThroughTheDialogsSavedReopenedAndRunToThePagesAsked) {
    kz::test::TempDir dir;
    const std::filesystem::path source = kz::test::sourceFolder();
    std::filesystem::copy_file(source / "samples" / "orders.dbf", dir / "orders.dbf");
    std::filesystem::copy_file(source / "tests" / "batchstart" / "data" / "orders-city-pages.spt",
                               dir / "orders-city-pages.spt");
    writeBranchTable(dir / "orders.dbf", dir / "branch.dbf");
    const std::filesystem::path report = dir / "cities.kzd", pdf = dir / "out" / "cities.pdf";
    std::filesystem::create_directories(dir / "out");
    ASSERT_NO_FATAL_FAILURE(kz::test::makeSampleReport(dir / "orders-city-pages.spt", report));
    kz::test::useOwnUserFolders(dir.path());

    QWidget* owner = nullptr;
    ui::installMessageHandler([&owner] { return owner; }, [] { return std::string(launcher::kLauncherTitle); });
    ui::QtFileDialogs files([&owner] { return owner; });
    setFileDialogs(&files);
    ui::TestHook hook;
    const std::string set = (dir / "Cities.set").string();
    {
        Launcher l(dir.path());
        owner = &l.window;
        hook.answerFile(report.string());
        l.trigger("mnuReportsAdd");
        ASSERT_EQ(l.session.set.ItemCount(), 1);

        whenModal("frmDestination", [&](QDialog* d) {
            auto* printers = find<QListWidget>(d, "lstPrinters");
            const auto pdfPrinter = printers->findItems(QStringLiteral("K&Z PDF Export"), Qt::MatchExactly);
            ASSERT_EQ(pdfPrinter.size(), 1);
            QTest::mouseClick(printers->viewport(), Qt::LeftButton, {},
                              printers->visualItemRect(pdfPrinter.front()).center());
            EXPECT_EQ(find<QComboBox>(d, "cboDestination")->currentText(), QStringLiteral("Print to File"));
            typeInto(d, "txtRI_OUTFILE", QString::fromStdString(pdf.string()));
            clickOn(d, "cmdOK");
        });
        l.press("chkOutput");

        whenModal("frmPageSettings", [](QDialog* d) {
            typeInto(d, "txtRI_BEGPAGE", "2");
            typeInto(d, "txtRI_ENDPAGE", "3");
            clickOn(d, "cmdOK");
        });
        l.press("chkPageSettings");

        // The rows offer the report's own fields, asked of its report.
        whenModal("frmQuery", [](QDialog* d) {
            pickText(d, "cboFilterUsage", "Override Saved Query");
            clickOn(d, "cmdAddQuery");
            pickText(d, "cboFieldList1", "AMOUNT");
            pickText(d, "cboOperators1", ">");
            QTest::keyClicks(find<QLineEdit>(d, "txtQueryValue1"), "200");
            clickOn(d, "cmdOK");
        });
        l.press("chkQueries");

        // The saved master table is shown; the branch's table is chosen.
        hook.answerFile((dir / "branch.dbf").string());
        whenModal("frmMasterInfo", [&](QDialog* d) {
            const std::string saved = find<QPlainTextEdit>(d, "txtSavedMasterInfo")->toPlainText().toStdString();
            EXPECT_NE(saved.find("orders.dbf"), std::string::npos) << saved;
            clickOn(d, "cmdSelectMaster");
            clickOn(d, "cmdOK");
        });
        l.press("chkMasterInfo");

        // A run-time parameter, which the run hands on and the log tells.
        whenModal("frmParameters", [](QDialog* d) {
            QTest::keyClicks(find<QLineEdit>(d, "txtParName_0"), "Region");
            QTest::keyClicks(find<QLineEdit>(d, "txtParValue_0"), "North");
            clickOn(d, "cmdOK");
        });
        l.press("chkParameters");

        const launcher::ReportItem& item = l.session.set.Items[0];
        EXPECT_EQ(item.RI_PRINTER, ' ');
        EXPECT_EQ(item.RI_OUTFILE, pdf.string());
        EXPECT_EQ(item.RI_FILTER, "AMOUNT > 200");
        EXPECT_EQ(item.RI_MASTER, (dir / "branch.dbf").string());
        hook.answerFile(set);
        l.trigger("mnuFileSaveAs");
        EXPECT_TRUE(l.window.close());
        l.session.end();
    }
    {
        Launcher l(dir.path());
        owner = &l.window;
        hook.answerFile(set);
        l.trigger("mnuFileOpen");
        ASSERT_EQ(l.session.set.ItemCount(), 1);
        for (const char* box : {"chkOutput", "chkPageSettings", "chkQueries", "chkMasterInfo", "chkParameters"})
            EXPECT_TRUE(l.window.findChild<QCheckBox*>(box)->isChecked()) << box;
        l.trigger("mnuReportsRunSet");
        l.session.end();
    }
    const std::string log = readFile(dir / "Cities.log");
    EXPECT_NE(log.find("cities (Xbase) // Lo= // Hi= // Q=AMOUNT > 200 // Parameters: Region=North"), std::string::npos)
        << log;
    EXPECT_EQ(log.find("!!"), std::string::npos) << log;
    for (const auto& w : hook.shown()) EXPECT_NE(w.kind, ui::ShownWindow::Message) << "a message: " << w.text;
    setFileDialogs(nullptr);

    ASSERT_TRUE(std::filesystem::exists(pdf)) << readFile(dir / "Cities.log");
    EXPECT_EQ(pageCount(pdf), 2);
    // The report's page 2 is Kettering's, with the branch's customer; its
    // page 3 is Marlow's, where only one order is over 200.
    const std::string second = pdfPage(pdf, 1), third = pdfPage(pdf, 2);
    for (const char* row : {"Kettering", "Northwind Tools", "Kettering Motors", "Quayside Hire", "9365.75"})
        EXPECT_NE(second.find(row), std::string::npos) << row << "\n" << second;
    EXPECT_EQ(second.find("Riverside Print"), std::string::npos) << second;
    for (const char* row : {"Marlow", "Copper Kettle Cafe", "412.35"})
        EXPECT_NE(third.find(row), std::string::npos) << row << "\n" << third;
    for (const char* gone : {"Blue Ridge Bakery", "Old Mill Crafts"})
        EXPECT_EQ(third.find(gone), std::string::npos) << gone << "\n" << third;
    for (const std::string& page : {second, third})
        for (const char* other : {"Ashby", "Portsmouth", "Orders, a city a page"})
            EXPECT_EQ(page.find(other), std::string::npos) << other << "\n" << page;
}

}  // namespace
}  // namespace kz::batchstart
