// New > Report Wizard from the designer's chooser to a previewed report:
// the input file in a private folder, the wizard's windows driven as a
// user drives them, the report built from the script and previewed, the
// work files gone. The grouped report, saved and printed by kzdrun, shows
// the groups and totals that sqlite3 counts over the same table. A wizard
// that ends without a script leaves no report open; the wizard program
// itself is started with an argument vector and its exit status heard.
#include <QAction>
#include <QComboBox>
#include <QRadioButton>
#include <QTimer>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <unistd.h>
#include <map>
#include <regex>
#include <sstream>

#include "app/frame_commands.h"
#include "app/kz_app.h"
#include "app/main_frame.h"
#include "app/new_report_chooser.h"
#include "app/preview_window.h"
#include "app/wizard_handover.h"
#include "document/kz_doc.h"
#include "model/composite.h"
#include "platform/ui/template_dialog.h"
#include "platform/ui/test_hook.h"
#include "tests/app/app_fixture.h"
#include "tests/kzwiz/designer_with_wizard.h"
#include "wizard/end_wizard.h"

namespace kz::kzwiz::test {
namespace {

using kz::test::ProgramFolder;

QDialog* dialogOf(DialogHost& host) { return dynamic_cast<ui::QtDialogHost&>(host).dialog(); }

class DesignerHandover : public DesignerWithWizard {
protected:
    void SetUp() override {
        table = folder.root / "ORDERS.DBF";
        std::filesystem::copy_file(kz::test::sourceFile("samples/orders.dbf"), table);
        DesignerWithWizard::SetUp();
    }
    // The chooser's wizard button, then the master table.
    void chooseWizard() {
        ASSERT_NO_FATAL_FAILURE(openWizard([](QDialog* d, QAbstractButton* wizard) {
            EXPECT_TRUE(wizard->isEnabled());
            // The wizard is the chooser's first choice.
            EXPECT_EQ(d->focusWidget(), wizard);
        }));
        EXPECT_FALSE(frame->isEnabled());
        EXPECT_FALSE(doc->reportOpen);  // nothing half-made while the wizard runs
    }
    std::filesystem::path workFolder() const { return std::filesystem::path(runner.args.at(0)).parent_path(); }
};

// The PDF kzdrun prints of a saved report, as text lines.
std::vector<std::string> printedLines(const std::filesystem::path& dir, const std::filesystem::path& report) {
    const std::string pdf = (dir / "wizard.pdf").string();
    printWithKzdrun(dir, report, pdf);
    std::vector<std::string> lines;
    std::istringstream in(kz::test::commandOutput("pdftotext -layout '" + pdf + "' -"));
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
}

TEST_F(DesignerHandover, AGroupedReportMadeThroughTheWizardTotalsAsSqliteGroups) {
    ASSERT_NO_FATAL_FAILURE(chooseWizard());
    // The input file: the table's fields and its sample records.
    EXPECT_NE(runner.inputSeen.find(
                  "[TableDef]\r\nCUSTOMER=0,20\r\nCITY=0,14\r\nORDERED=2,8\r\nQTY=1,5,0\r\nAMOUNT=1,8,2\r\n"),
              std::string::npos)
        << runner.inputSeen;
    EXPECT_NE(runner.inputSeen.find("[Row12]"), std::string::npos);
    // The table's record count, by which the wizard sizes its sums.
    EXPECT_NE(runner.inputSeen.find("\r\nRecords=12\r\n"), std::string::npos);
    struct stat info {};
    ASSERT_EQ(::stat(workFolder().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    click(form("frmStart"), "cmdGrouped");
    QDialog* s1 = form("frmS2GC");
    ASSERT_NO_FATAL_FAILURE(dragField(s1, "CITY", control<QLabel>(s1, "lblGH")));
    for (const char* f : {"CUSTOMER", "QTY", "AMOUNT"}) {
        auto* list = control<QListWidget>(s1, "lstFields");
        list->setCurrentItem(list->findItems(f, Qt::MatchExactly).front());
        QTest::keyClick(list, Qt::Key_Return);
    }
    click(s1, "cmdNext");
    QDialog* s2 = form("frmGCTotals");
    auto* numeric = control<QComboBox>(s2, "cboNList");
    for (int i = 0; i < numeric->count(); ++i) {
        numeric->setCurrentIndex(i);
        auto* sum = control<QRadioButton>(s2, "optTT1");
        QTest::mouseClick(sum, Qt::LeftButton, {}, QPoint(6, sum->height() / 2));
    }
    click(s2, "cmdNext");
    QDialog* s3 = form("frmGCSort");
    ASSERT_NO_FATAL_FAILURE(dragField(s3, "CUSTOMER", control<QListWidget>(s3, "lstSort")->viewport()));
    click(s3, "cmdNext");
    QDialog* s4 = form("frmGCLayout");
    QLineEdit* title = control<QLineEdit>(s4, "txtTitle");
    QTest::mouseClick(title, Qt::LeftButton);
    QTest::keyClicks(title, "Orders by city");
    EXPECT_TRUE(finishAndClosePreview(s4));

    EXPECT_TRUE(frame->isEnabled());
    EXPECT_FALSE(doc->wizardRunning);
    ASSERT_TRUE(doc->reportOpen);
    EXPECT_FALSE(std::filesystem::exists(workFolder()));  // the input file and the script are gone
    const std::filesystem::path report = folder.root / "wizard.kzd";
    ASSERT_EQ(doc->SaveReportFile(report), Outcome::Done);

    // sqlite3's groups over the same rows (CITY, QTY and AMOUNT of each record).
    std::string inserts = "create table o(city text, qty int, amount real);";
    const std::string bytes = kz::test::readFile(table);
    auto number = [&](std::size_t at, int size) {
        unsigned v = 0;
        for (int i = size - 1; i >= 0; --i)
            v = v * 256 + static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
        return v;
    };
    const unsigned count = number(4, 4), header = number(8, 2), length = number(10, 2);
    auto trimmed = [](std::string t) {
        t.erase(0, t.find_first_not_of(' '));
        while (!t.empty() && t.back() == ' ') t.pop_back();
        return t;
    };
    for (unsigned i = 0; i < count; ++i) {
        const std::string r = bytes.substr(header + i * length, length);
        inserts += "insert into o values('" + trimmed(r.substr(21, 14)) + "'," + trimmed(r.substr(43, 5)) + "," +
                   trimmed(r.substr(48, 10)) + ");";
    }
    kz::test::writeFile(folder.root / "groups.sql",
                        inserts +
                            "select city, sum(qty), printf('%.2f', sum(amount)) from o group by city order by city;"
                            "select sum(qty), printf('%.2f', sum(amount)) from o;");
    std::istringstream groupsIn(
        kz::test::commandOutput("sqlite3 -separator ' ' < '" + (folder.root / "groups.sql").string() + "'"));
    std::vector<std::string> expected;
    for (std::string l; std::getline(groupsIn, l);) expected.push_back(l);
    ASSERT_GE(expected.size(), 2u);

    // The printed groups: each city's header, then its footer of totals;
    // the grand totals last.
    const std::vector<std::string> printed = printedLines(folder.root.path(), report);
    const std::regex totals(R"(^\s*([0-9]+)\s+([0-9,]+\.[0-9]{2})\s*$)");
    std::vector<std::string> seen;
    std::string city;
    for (const std::string& line : printed) {
        std::smatch m;
        if (std::regex_match(line, m, totals)) {
            std::string amount = m[2];
            amount.erase(std::remove(amount.begin(), amount.end(), ','), amount.end());
            seen.push_back((city.empty() ? "" : city + " ") + std::string(m[1]) + " " + amount);
            city.clear();
            continue;
        }
        for (std::size_t i = 0; i + 1 < expected.size(); ++i) {
            const std::string name = expected[i].substr(0, expected[i].find(' '));
            std::string trimmed = line;
            trimmed.erase(0, trimmed.find_first_not_of(' '));
            while (!trimmed.empty() && trimmed.back() == ' ') trimmed.pop_back();
            if (trimmed == name) city = name;
        }
    }
    std::string all;
    for (const std::string& l : printed) all += l + "\n";
    EXPECT_EQ(seen, expected) << all;
}

TEST_F(DesignerHandover, ColumnarAndLabelReportsArePreviewed) {
    for (const std::string kind : {"cmdBasic", "cmdLabels"}) {
        ASSERT_NO_FATAL_FAILURE(chooseWizard());
        click(form("frmStart"), kind);
        QDialog* last = nullptr;
        if (kind == "cmdBasic") {
            QDialog* s1 = form("frmS2IR");
            ASSERT_NO_FATAL_FAILURE(dragField(s1, "CUSTOMER", control<QLabel>(s1, "lblF0")));
            ASSERT_NO_FATAL_FAILURE(dragField(s1, "ORDERED", control<QLabel>(s1, "lblF1")));
            last = s1;
        } else {
            QDialog* s1 = form("frmS2");
            ASSERT_NO_FATAL_FAILURE(dragField(s1, "CUSTOMER", control<QLineEdit>(s1, "txtF0")));
            ASSERT_NO_FATAL_FAILURE(dragField(s1, "CITY", control<QLineEdit>(s1, "txtF4")));
            click(s1, "cmdNext");
            click(form("frmS3"), "cmdNext");
            auto* stocks = control<QComboBox>(form("frmS4"), "cboLList");
            stocks->setCurrentIndex(stocks->findText("L-ADDR-30"));
            last = form("frmS4");
        }
        EXPECT_TRUE(finishAndClosePreview(last))
            << kind << (hook.shown().empty() ? "" : "\n" + hook.shown().back().text);
        ASSERT_TRUE(doc->reportOpen) << kind;
        EXPECT_TRUE(frame->isEnabled());
        EXPECT_FALSE(std::filesystem::exists(workFolder()));
        if (kind == "cmdLabels") {
            EXPECT_EQ(std::string(doc->labelStockName.data()), "L-ADDR-30");
        }
        doc->modified = false;
        runner.wizard.reset();
    }
}

// With SaveWizScript=1 the designer keeps the work files it was asked to
// keep: the finished script and, beside it, the input file it was made of.
class DesignerHandoverKeepingWorkFiles : public DesignerHandover {
protected:
    DesignerHandoverKeepingWorkFiles() { moreSpecialSettings = "SaveWizScript=1\n"; }
};

TEST_F(DesignerHandoverKeepingWorkFiles, TheInputFileStaysBesideTheScript) {
    // The wizard reads the setting from the designer's settings file beside
    // the program, where it looks first.
    kz::test::writeFile(folder.bin / "kzd.ini", "[Special]\r\nSaveWizScript=1\r\n");
    ASSERT_NO_FATAL_FAILURE(chooseWizard());
    click(form("frmStart"), "cmdBasic");
    QDialog* s1 = form("frmS2IR");
    ASSERT_NO_FATAL_FAILURE(dragField(s1, "CUSTOMER", control<QLabel>(s1, "lblF0")));
    EXPECT_TRUE(finishAndClosePreview(s1));
    ASSERT_TRUE(doc->reportOpen);
    EXPECT_TRUE(std::filesystem::exists(workFolder() / "wzo.spt"));
    EXPECT_EQ(kz::test::readFile(workFolder() / "wzi.ini"), runner.inputSeen);
    std::filesystem::remove_all(workFolder());
}

TEST_F(DesignerHandover, AWizardEndedWithoutAScriptLeavesNoReport) {
    ASSERT_NO_FATAL_FAILURE(chooseWizard());
    hook.answerMessage(kIdYes);  // "Cancel Wizards?"
    click(form("frmStart"), "cmdBasic");
    click(form("frmS2IR"), "cmdCancel");
    EXPECT_TRUE(frame->isEnabled());
    EXPECT_FALSE(doc->reportOpen);
    EXPECT_FALSE(doc->wizardRunning);
    EXPECT_FALSE(std::filesystem::exists(workFolder()));
}

// While the wizard runs the designer waits for it: its close (the window
// manager's, Alt+F4) is refused, and the wizard's windows stand over it.
// A designer that goes all the same removes the work folder.
TEST_F(DesignerHandover, TheDesignerStaysWhileTheWizardRuns) {
    frame->show();
    ASSERT_NO_FATAL_FAILURE(chooseWizard());
    const QRect designer = frame->frameGeometry();
    EXPECT_NE(runner.inputSeen.find("\r\nWindowRect=" + std::to_string(designer.left()) + "," +
                                    std::to_string(designer.top()) + "," + std::to_string(designer.width()) + "," +
                                    std::to_string(designer.height()) + "\r\n"),
              std::string::npos)
        << runner.inputSeen;
    EXPECT_NE(runner.inputSeen.find("\r\nDateOrder=MDY\r\n"), std::string::npos);
    const QPoint centre = form("frmStart")->geometry().center();
    EXPECT_LE(std::abs(centre.x() - designer.center().x()), 2) << centre.x() << " " << designer.center().x();
    EXPECT_LE(std::abs(centre.y() - designer.center().y()), 2) << centre.y() << " " << designer.center().y();

    EXPECT_FALSE(frame->close());
    EXPECT_TRUE(frame->isVisible());
    EXPECT_TRUE(WizardRunning());
    const std::filesystem::path work = workFolder();
    EXPECT_TRUE(std::filesystem::exists(work / "wzi.ini"));

    runner.wizard.reset();
    app.reset();
    doc = nullptr;
    frame = nullptr;
    EXPECT_FALSE(WizardRunning());
    EXPECT_FALSE(std::filesystem::exists(work));
}

// The sample dates come in the designer's date order: set day first, the
// wizard shows and sorts the same dates as set month first, each with its
// day and month changed places, so that they read as the report prints
// them.
TEST_F(DesignerHandover, SampleDatesComeInTheDesignersDateOrder) {
    std::map<std::string, std::vector<std::string>> previews;
    for (const std::string picture : {"M/d/yy", "d/M/yy"}) {
        doc->programIntl.shortDate = picture;
        ASSERT_NO_FATAL_FAILURE(chooseWizard());
        const bool dayFirst = picture.front() == 'd';
        EXPECT_NE(runner.inputSeen.find(dayFirst ? "\r\nDateOrder=DMY\r\n" : "\r\nDateOrder=MDY\r\n"),
                  std::string::npos)
            << runner.inputSeen.substr(0, 300);
        click(form("frmStart"), "cmdBasic");
        QDialog* s1 = form("frmS2IR");
        ASSERT_NO_FATAL_FAILURE(dragField(s1, "CUSTOMER", control<QLabel>(s1, "lblF0")));
        click(s1, "cmdNext");
        click(form("frmS3IR"), "cmdNext");
        QDialog* sort = form("frmBCSort");
        ASSERT_NO_FATAL_FAILURE(dragField(sort, "ORDERED", control<QListWidget>(sort, "lstSort")->viewport()));
        auto* preview = control<QListWidget>(sort, "lstPreview");
        for (int i = 0; i < preview->count(); ++i) previews[picture].push_back(preview->item(i)->text().toStdString());
        hook.answerMessage(kIdYes);  // "Cancel Wizards?"
        click(sort, "cmdCancel");
        EXPECT_FALSE(WizardRunning());
        runner.wizard.reset();
    }
    const std::vector<std::string>& monthFirst = previews["M/d/yy"];
    ASSERT_GE(monthFirst.size(), 3u);
    std::vector<std::string> swapped;
    const std::regex date(R"((\d\d)/(\d\d)/(\d{4}))");
    for (const std::string& d : monthFirst) {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(d, m, date)) << d;
        swapped.push_back(std::string(m[2]) + "/" + std::string(m[1]) + "/" + std::string(m[3]));
    }
    EXPECT_EQ(previews["d/M/yy"], swapped);
    // Month first, in the order of the calendar.
    std::vector<std::string> byDate = monthFirst;
    std::sort(byDate.begin(), byDate.end(), [](const std::string& a, const std::string& b) {
        return a.substr(6) + a.substr(0, 5) < b.substr(6) + b.substr(0, 5);
    });
    EXPECT_EQ(monthFirst, byDate);
}

// Memo fields reach the wizard with their text, as the report prints them.
TEST_F(DesignerHandover, MemoSamplesCarryTheirText) {
    KZ_SKIP_WITHOUT_SHARED_FIXTURES();
    table = folder.root / "DBASE_83.DBF";
    std::filesystem::copy_file(kz::test::sharedFixture("xbase/infused-dbf/dbase_83.dbf"), table);
    std::filesystem::copy_file(kz::test::sharedFixture("xbase/infused-dbf/dbase_83.dbt"), folder.root / "DBASE_83.DBT");
    ASSERT_NO_FATAL_FAILURE(chooseWizard());
    EXPECT_NE(runner.inputSeen.find("\r\nDESC=4,10\r\n"), std::string::npos) << runner.inputSeen;
    EXPECT_NE(runner.inputSeen.find("\r\n[Row1]\r\n"), std::string::npos);
    EXPECT_NE(runner.inputSeen.find("\r\nDESC=Our Original assortment...a little taste of heaven\r\n"),
              std::string::npos)
        << runner.inputSeen.substr(0, 2000);
    click(form("frmStart"), "cmdCancel");
    EXPECT_FALSE(WizardRunning());
}

TEST_F(DesignerHandover, AGreyedReportWizardsSaysWhereTheWizardWasLookedFor) {
    const std::string missing = (folder.root / "nowhere" / "kzwiz").string();
    folder.writeSettings("[Special]\nWizardEXE=" + missing + "\n");
    std::string tip, status;
    hook.answerDialog([&](DialogHost& host) {
        QDialog* d = dialogOf(host);
        auto* wizard = d->findChild<QAbstractButton*>("id200");
        EXPECT_FALSE(wizard->isEnabled());
        tip = wizard->toolTip().toStdString();
        status = frame->findChild<QLabel*>("pane0")->text().toStdString();
        QTest::mouseClick(d->findChild<QAbstractButton*>("id2"), Qt::LeftButton);
        return 0;
    });
    NewReportFromChooser(*app, false);
    EXPECT_NE(tip.find(missing), std::string::npos) << tip;
    EXPECT_EQ(status, tip);
    EXPECT_TRUE(frame->findChild<QLabel*>("pane0")->text().isEmpty());
    EXPECT_FALSE(doc->reportOpen);
}

// Started again from the same folder, the designer finds that folder as
// its App Paths folder too: the greyed Report Wizards names it once.
TEST_F(DesignerHandover, AGreyedReportWizardsNamesEachPlaceOnce) {
    folder.writeSettings("");
    setWizardRunner(nullptr);
    app.reset();
    doc = nullptr;
    frame = nullptr;
    app = std::make_unique<CKzApp>(ProgramKind{}, folder.binFolder());
    ASSERT_TRUE(app->InitInstance({"/G"}));
    doc = app->document();
    frame = app->mainFrame();
    ASSERT_EQ(app->libraryManager().appPathsFolder(), folder.binFolder());
    EXPECT_FALSE(IsWizardAvailable(*app));
    EXPECT_EQ(wizardMissingText(*app), "Report Wizards: no wizard program at " + folder.binFolder() + "kzwiz");
}

// A wizard program that is there but cannot be started (no execute
// permission): the chooser offers it, its start fails, and the designer
// says so and stays usable, with nothing left open or running.
TEST_F(DesignerHandover, AWizardThatCannotBeStartedIsReported) {
    const std::filesystem::path notRunnable = folder.root / "kzwiz-not-runnable";
    kz::test::writeFile(notRunnable, "not a program\n");
    ::chmod(notRunnable.c_str(), 0644);
    folder.writeSettings("[Special]\nWizardEXE=" + notRunnable.string() + "\n");
    setWizardRunner(nullptr);
    hook.answerDialog([](DialogHost& host) {
        auto* wizard = dialogOf(host)->findChild<QAbstractButton*>("id200");
        EXPECT_TRUE(wizard->isEnabled());
        QTest::mouseClick(wizard, Qt::LeftButton);
        return 0;
    });
    hook.answerFile(table.string());
    hook.answerMessage(kIdOk);
    EXPECT_EQ(NewReportFromChooser(*app, false), Outcome::Failed);
    const auto& shown = hook.shown();
    const auto message = std::find_if(shown.begin(), shown.end(), [](const ui::ShownWindow& w) {
        return w.kind == ui::ShownWindow::Message && w.text.rfind("Cannot execute Report Wizards.", 0) == 0;
    });
    EXPECT_NE(message, shown.end());
    EXPECT_FALSE(WizardRunning());
    EXPECT_TRUE(frame->isEnabled());
    EXPECT_FALSE(doc->reportOpen);
}

TEST_F(DesignerHandover, TheWizardProgramIsStartedWithAnArgumentVector) {
    // The real program, on a table whose master path holds a blank and a
    // semicolon; it is ended from outside, as a crash would end it.
    setWizardRunner(nullptr);
    const std::filesystem::path odd = folder.root / "my orders;1.dbf";
    std::filesystem::copy_file(table, odd);
    table = odd;
    hook.answerDialog([](DialogHost& host) {
        QTest::mouseClick(dialogOf(host)->findChild<QAbstractButton*>("id200"), Qt::LeftButton);
        return 0;
    });
    hook.answerFile(table.string());
    ASSERT_EQ(NewReportFromChooser(*app, false), Outcome::Done);
    EXPECT_TRUE(WizardRunning());
    EXPECT_FALSE(frame->isEnabled());
    // The wizard's process, found among this process's children.
    const std::string pids = kz::test::commandOutput("pgrep -P " + std::to_string(::getpid()) + " kzwiz");
    ASSERT_FALSE(pids.empty());
    const pid_t pid = std::stoi(pids);
    const std::string cmdline = kz::test::readFile("/proc/" + std::to_string(pid) + "/cmdline");
    EXPECT_NE(cmdline.find(std::string("\0", 1) + table.string() + std::string("\0", 1)), std::string::npos);
    ::kill(pid, SIGTERM);
    while (WizardRunning()) QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    EXPECT_TRUE(frame->isEnabled());
    EXPECT_FALSE(doc->reportOpen);
}

}  // namespace
}  // namespace kz::kzwiz::test
