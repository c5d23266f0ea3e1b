// Start-up and shut-down of the designer: settings read and written back,
// the output driver loaded and versioned, the command line checked.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QImage>
#include <QTest>
#include <QTimer>
#include <memory>

#include "app/kz_app.h"
#include "app/main_frame.h"
#include "app/preview_window.h"
#include "document/kz_doc.h"
#include "document/repio.h"
#include "services/collation.h"
#include "services/settings_file.h"
#include "services/work_blocks.h"
#include "platform/dialogs/message_sink.h"
#include "platform/files/path_names.h"
#include "platform/profile/registry.h"
#include "platform/ui/template_dialog.h"
#include "platform/ui/test_hook.h"
#include "sql/sql_tables.h"
#include "tests/app/app_fixture.h"
#include "tests/document/saved_instant_report.h"
#include "tests/support/test_support.h"

using kz::activeDocument;
using kz::CKzApp;
using kz::CKzDoc;
using kz::CMainFrame;
using kz::setActiveDocument;

extern char** environ;

namespace {

using kz::ui::TestHook;

std::vector<std::string> texts(const TestHook& hook) {
    std::vector<std::string> out;
    for (const auto& w : hook.shown()) out.push_back(w.text);
    return out;
}

TEST(StartUp, ReadsSettingsLoadsTheDriverAndWritesBack) {
    kz::test::ProgramFolder folder;
    kz::test::writeFile(folder.bin / "kzd.ini",
                        "[Defaults]\nWindowTitle=My Reports\n[Preferences]\nSplash=0\n[Save List]\nShGrd=0\n"
                        "[User Info]\nUserName=Mary\n");
    TestHook hook;
    {
        CKzApp app({}, folder.binFolder());
        ASSERT_TRUE(app.InitInstance({}));
        EXPECT_TRUE(hook.shown().empty()) << texts(hook)[0];
        EXPECT_NE(app.outputDriver, nullptr);
        ASSERT_NE(app.document(), nullptr);
        EXPECT_EQ(activeDocument(), app.document());
        EXPECT_EQ(app.document()->outputDriver, app.outputDriver);
        EXPECT_EQ(app.windowTitle, "My Reports");
        EXPECT_EQ(app.userName, "Mary");
        EXPECT_EQ(app.document()->RepIO()->summary.author, "Mary");
        EXPECT_EQ(app.document()->RepIO()->summary.lastAuthor, "Mary");
        EXPECT_EQ(app.settings().ui.shGrd, 0);
        EXPECT_EQ(app.pixelsPerInchY, 96);
        EXPECT_FALSE(app.workFolder.empty());
        EXPECT_EQ(kz::comparisonSettings().escapeChar, '\\');
        EXPECT_EQ(kz::comparisonSettings().multiWildcard, '\0');
        // No file named: the splash phase, 100 ms with Splash=0, frame hidden and disabled.
        CMainFrame* frame = app.mainFrame();
        EXPECT_TRUE(app.splashPhase());
        EXPECT_EQ(app.splashDuration(), 100);
        EXPECT_TRUE(frame->FrameTimerActive(CMainFrame::kTimerSplash));
        EXPECT_FALSE(frame->isVisible());
        EXPECT_FALSE(frame->isEnabled());
        QObject::connect(frame, &CMainFrame::splashEnded, [] { QCoreApplication::exit(0); });
        QApplication::exec();  // until timer 100 ends the splash
        EXPECT_TRUE(frame->isVisible());
        EXPECT_TRUE(frame->isEnabled());
        app.settings().ui.formatBar = 0;
        frame->close();
    }
    kz::SettingsFile ini((folder.bin / "kzd.ini").string());
    EXPECT_EQ(ini.getInt("Save List", "ShGrd", -1), 0);
    EXPECT_EQ(ini.getInt("Save List", "FormatBar", -1), 0);
    EXPECT_EQ(ini.getInt("Save List", "IVer", -1), 2);
    EXPECT_EQ(activeDocument(), nullptr);
    // The frame's placement goes to the program's own profile.
    kz::SettingsFile profile((folder.config / "kzreport" / "kzd.ini").string());
    EXPECT_EQ(profile.getInt("Frame", "Show", -1), 1);
    EXPECT_GT(profile.getInt("Frame", "Right", -32000), profile.getInt("Frame", "Left", -32000));
}

TEST(StartUp, BadSwitchEndsWithMessage1001) {
    kz::test::ProgramFolder folder;
    kz::test::writeFile(folder.bin / "kzd.ini", "[Defaults]\nWindowTitle=Designer\n");
    TestHook hook;
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"/Q"}, {"/Rone", "/Rtwo"}, {"notes.txt"}, {"/Rx.kzd", "table.dbf"}}) {
        hook.clear();
        CKzApp app({}, folder.binFolder());
        EXPECT_FALSE(app.InitInstance(args)) << args[0];
        ASSERT_EQ(hook.shown().size(), 1u) << args[0];
        EXPECT_EQ(hook.shown()[0].text, "Invalid or duplicate command line argument");
        EXPECT_EQ(hook.shown()[0].type, 5);
        EXPECT_EQ(hook.shown()[0].caption, "Designer");
        EXPECT_EQ(app.mainFrame(), nullptr);
    }
    // The settings step had completed: its keys were written back.
    EXPECT_EQ(kz::SettingsFile((folder.bin / "kzd.ini").string()).getInt("Save List", "IVer", -1), 2);
}

TEST(StartUp, MissingOrOldOutputDriverEndsStartUp) {
    TestHook hook;
    {
        kz::test::ProgramFolder folder(false);
        CKzApp app({}, folder.binFolder());
        EXPECT_FALSE(app.InitInstance({}));
        EXPECT_EQ(texts(hook), std::vector<std::string>{"Cannot load printer library file kzpd.so"});
    }
    hook.clear();
    {
        kz::test::ProgramFolder folder(false);
        folder.install(kz::test::testModule("testmod_plain"), "kzpd.so");
        CKzApp app({}, folder.binFolder());
        EXPECT_FALSE(app.InitInstance({}));
        ASSERT_EQ(hook.shown().size(), 1u);
        EXPECT_EQ(hook.shown()[0].text,
                  "Error Loading " + folder.libFolder() + "kzpd.so. Required Version: 1;  Actual version: 0");
        EXPECT_EQ(hook.shown()[0].caption, "Error Loading DLL");
    }
}

TEST(StartUp, SwitchesThatGoOn) {
    kz::test::ProgramFolder folder;
    TestHook hook;
    {
        // /G without a report: message 618 and the program runs.
        CKzApp app({}, folder.binFolder());
        EXPECT_TRUE(app.InitInstance({"/G", "/Ouser7"}));
        EXPECT_EQ(texts(hook), std::vector<std::string>{"The /G switch requires a valid Library file and Report name"});
        EXPECT_EQ(app.settings().userId, "user7");
        EXPECT_FALSE(app.splashPhase());
        EXPECT_TRUE(app.mainFrame()->isVisible());
    }
}

TEST(StartUp, OpensTheReportOrLibraryNamed) {
    kz::test::ProgramFolder folder;
    TestHook hook;
    const auto report = folder.root / "My Sales.kzd";
    const auto library = folder.root / "reports.qv5";
    const auto accented = folder.root / "Zürich" / "Ünïcödé.kzd";
    std::filesystem::create_directories(accented.parent_path());
    {
        CKzDoc maker;
        maker.NewEmptyReport();
        ASSERT_EQ(maker.SaveReportFile(accented), kz::Outcome::Done);
        ASSERT_EQ(maker.SaveReportFile(report), kz::Outcome::Done);
        ASSERT_EQ(maker.SaveLibraryReport(library, "Monthly"), kz::Outcome::Done);
    }
    setActiveDocument(nullptr);
    {
        // A path with a blank given without quotes opens as one argument.
        CKzApp app({}, folder.binFolder());
        ASSERT_TRUE(app.InitInstance({(folder.root / "My").string(), "Sales.kzd"}));
        EXPECT_TRUE(hook.shown().empty()) << texts(hook)[0];
        EXPECT_TRUE(app.reportOpen);
        EXPECT_TRUE(app.document()->reportOpen);
        EXPECT_EQ(app.document()->reportName, report.string());
        EXPECT_FALSE(app.splashPhase());
        EXPECT_TRUE(app.mainFrame()->isVisible());
    }
    {
        // Names come in as ANSI (the program takes the desktop's UTF-8 in):
        // the file system's own name is found for them, alone or after /R.
        for (const std::string& arg : {std::string(), std::string("/R")}) {
            CKzApp app({}, folder.binFolder());
            ASSERT_TRUE(app.InitInstance({arg + kz::files::fromNativePath(accented)})) << arg;
            EXPECT_TRUE(hook.shown().empty()) << texts(hook)[0];
            EXPECT_TRUE(app.reportOpen) << arg;
            EXPECT_EQ(app.document()->titleName, "\334n\357c\366d\351.kzd");  // "Ünïcödé.kzd" in Windows-1252
        }
    }
    {
        // A library alone, found in the default library folder: its one
        // report opens.
        kz::test::writeFile(folder.bin / "kzd.ini", "[Defaults]\nLibDir=" + folder.root.path().string() + "\n");
        CKzApp app({}, folder.binFolder());
        ASSERT_TRUE(app.InitInstance({"/Lreports.qv5"}));
        EXPECT_EQ(app.reportPaths().get(kz::kPathReportFile), library.string());
        EXPECT_TRUE(app.reportOpen);
        EXPECT_EQ(app.document()->reportName, "Monthly");
    }
    // The last library is remembered at the end.
    EXPECT_EQ(kz::SettingsFile((folder.bin / "kzd.ini").string()).getString("Save List", "Library32", ""),
              library.string());
    {
        // /R naming something that is not a report: nothing opens, no message.
        kz::test::writeFile(folder.root / "notes.txt", "text");
        CKzApp app({}, folder.binFolder());
        ASSERT_TRUE(app.InitInstance({"/R" + (folder.root / "notes.txt").string()}));
        EXPECT_FALSE(app.reportOpen);
        EXPECT_TRUE(hook.shown().empty());
        EXPECT_FALSE(app.splashPhase());
    }
    {
        // A name the library does not hold: said with the library's error
        // text and the name in quotes.
        CKzApp app({}, folder.binFolder());
        ASSERT_TRUE(app.InitInstance({"/L" + library.string(), "/RNope"}));
        EXPECT_FALSE(app.reportOpen);
        EXPECT_EQ(texts(hook), std::vector<std::string>{"Library error (no such name) reading report 'Nope'"});
        hook.clear();
    }
    {
        // A library that cannot be opened.
        CKzApp app({}, folder.binFolder());
        ASSERT_TRUE(app.InitInstance({"/Lmissing.qv5"}));
        EXPECT_FALSE(app.reportOpen);
        ASSERT_EQ(hook.shown().size(), 1u);
        EXPECT_EQ(hook.shown()[0].text.rfind("Cannot open library file", 0), 0u);
    }
}

// A report that prints to a file, named on the command line, still prints
// to that file: its print dialog opens on it, and a save keeps it.
TEST(StartUp, AReportNamedKeepsItsPrintToFile) {
    kz::test::ProgramFolder folder;
    TestHook hook;
    const auto report = folder.root / "tofile.kzd";
    const std::string output = (folder.root / "orders.pdf").string();
    {
        CKzDoc maker;
        maker.NewEmptyReport();
        maker.settings[kz::kRsOutputKind] = 2;
        maker.Content().page.outputFile = output;
        ASSERT_EQ(maker.SaveReportFile(report), kz::Outcome::Done);
    }
    setActiveDocument(nullptr);
    CKzApp app({}, folder.binFolder());
    ASSERT_TRUE(app.InitInstance({report.string()}));
    ASSERT_TRUE(app.reportOpen);
    EXPECT_EQ(app.document()->settings[kz::kRsOutputKind], 2);
    EXPECT_EQ(app.document()->Content().page.outputFile, output);
}

// /G with a report prints it at once to the report's printer, without the
// print dialog, and the program ends.
TEST(StartUp, GPrintsTheNamedReportWithoutTheDialogAndEnds) {
    kz::test::ProgramFolder folder;
    const auto table = folder.root / "ORDERS.DBF";
    std::filesystem::copy_file(std::filesystem::path(kz::test::sourceFolder()) / "samples" / "orders.dbf", table);
    const auto report = folder.root / "orders.kzd";
    const auto pdf = folder.root / "orders.pdf";
    ASSERT_NO_FATAL_FAILURE(kz::doctest::saveInstantReport(table, report, [&](CKzDoc& d, kz::CKzComposite&) {
        d.content.printer = kz::doc::Printer{"K&Z PDF Export", "", "FILE:"};
        d.settings[kz::kRsOutputKind] = 2;
        d.content.page.outputFile = pdf.string();
    }));
    setActiveDocument(nullptr);
    TestHook hook;
    CKzApp app({}, folder.binFolder());
    EXPECT_FALSE(app.InitInstance({"/G", "/R" + report.string()}));
    for (const auto& w : hook.shown()) {
        EXPECT_NE(w.kind, kz::ui::ShownWindow::Message) << w.text;
        EXPECT_NE(w.name, "CommonPrintDlg");
    }
    const std::string text = kz::test::commandOutput("pdftotext '" + pdf.string() + "' -");
    EXPECT_NE(text.find("Greenfield Farms"), std::string::npos) << text;
    EXPECT_NE(text.find("Portside Marine"), std::string::npos) << text;
}

// /G over a table without records: the run's one word is the notice "No
// records found" in an information box (OK alone), not an error box.
TEST(StartUp, GOnAnEmptyTableSaysNoRecordsInANotice) {
    kz::test::ProgramFolder folder;
    std::string table = kz::test::readFile(std::filesystem::path(kz::test::sourceFolder()) / "samples" / "orders.dbf");
    const auto headerLength =
        static_cast<std::size_t>(static_cast<unsigned char>(table[8]) | static_cast<unsigned char>(table[9]) << 8);
    std::string empty = table.substr(0, headerLength) + "\x1A";
    empty[4] = empty[5] = empty[6] = empty[7] = '\0';
    const auto path = folder.root / "EMPTY.DBF";
    kz::test::writeFile(path, empty);
    const auto report = folder.root / "empty.kzd";
    const auto pdf = folder.root / "empty.pdf";
    ASSERT_NO_FATAL_FAILURE(kz::doctest::saveInstantReport(path, report, [&](CKzDoc& d, kz::CKzComposite&) {
        d.content.printer = kz::doc::Printer{"K&Z PDF Export", "", "FILE:"};
        d.settings[kz::kRsOutputKind] = 2;
        d.content.page.outputFile = pdf.string();
    }));
    setActiveDocument(nullptr);
    TestHook hook;
    CKzApp app({}, folder.binFolder());
    app.InitInstance({"/G", "/R" + report.string()});
    ASSERT_EQ(texts(hook), std::vector<std::string>{"No records found"});
    const auto& shown = hook.shown()[0];
    EXPECT_EQ(shown.type, kz::kMsgInformation);
    EXPECT_EQ(shown.name, "DInfo_Mess");
    EXPECT_EQ(shown.buttons, std::vector<int>{kz::kIdOk});
}

TEST(StartUp, ViewerRefusesABadCommandLine) {
    kz::test::ProgramFolder folder;
    TestHook hook;
    {
        CKzApp app({kz::Edition::Xbase, kz::Role::Viewer}, folder.binFolder());
        EXPECT_FALSE(app.InitInstance({"/Oa", "/Ob"}));
        EXPECT_EQ(app.exitStatus, 2);
    }
    EXPECT_EQ(texts(hook), std::vector<std::string>{"Duplicate or invalid output status file switch"});
    hook.clear();
    // A conversation needs both of its names: the viewer closes.
    CKzApp app({kz::Edition::Xbase, kz::Role::Viewer}, folder.binFolder());
    EXPECT_FALSE(app.InitInstance({"/HI42"}));
    EXPECT_EQ(app.exitStatus, 2);
    EXPECT_TRUE(hook.shown().empty());
}

TEST(StartUp, ViewerRunsItsControlFileAndEndsWithTheRunsStatus) {
    kz::test::ProgramFolder folder;
    kz::test::TempDir work;
    TestHook hook;
    const std::string missing = (work / "missing.txt").string();
    CKzApp app({kz::Edition::Xbase, kz::Role::Viewer}, folder.binFolder());
    ASSERT_TRUE(app.InitInstance({"/O" + (work / "status.out").string(), "/T" + missing}));
    app.RunViewer();
    EXPECT_EQ(app.exitStatus, 2);
    // Errors before a control file says otherwise are shown as well.
    EXPECT_EQ(texts(hook), std::vector<std::string>{missing + " not found"});
    EXPECT_NE(kz::test::readFile(work / "status.out").find("RO_EMSG=" + missing + " not found\r\n"), std::string::npos);
}

// A run's dialogs come up over the minimised frame: the viewer's empty
// frame is not brought back for them, as the designer's is.
TEST(StartUp, ViewerFrameStaysMinimisedUnderARunsDialog) {
    kz::test::ProgramFolder folder;
    std::filesystem::path report;
    ASSERT_NO_FATAL_FAILURE(kz::test::makeSampleOrdersReport(folder.root.path(), report));
    const auto keys = folder.root / "pattern.txt";
    kz::test::writeFile(keys, "RI_REPORT=" + report.string() + "\nRI_PRINTER=D\nRI_TEST=Y\nRI_DISPERR=N\n");
    TestHook hook;
    CKzApp app({kz::Edition::Xbase, kz::Role::Viewer}, folder.binFolder());
    std::vector<bool> minimised;
    hook.answerDialog([&](kz::DialogHost&) {
        minimised.push_back(app.mainFrame()->isMinimized());
        return kz::kIdDlgCancel;
    });
    ASSERT_TRUE(app.InitInstance({"/O" + (folder.root / "status.out").string(), "/T" + keys.string()}));
    app.RunViewer();
    EXPECT_EQ(app.exitStatus, 3);  // the test pattern's Cancel
    ASSERT_EQ(hook.shown().size(), 1u);
    EXPECT_EQ(hook.shown()[0].name, "DRUNTEST");
    EXPECT_EQ(minimised, std::vector<bool>{true});
}

// During a run the viewer's minimised frame, restored by the user (the
// window manager's restore), goes back to the minimised state; the
// designer's frame stays as restored.
TEST(StartUp, ViewerFrameCannotBeRestoredDuringARun) {
    kz::test::ProgramFolder folder;
    TestHook hook;
    auto restored = [](CMainFrame& frame) {
        frame.runActive = true;
        frame.showMinimized();
        QApplication::processEvents();
        frame.showNormal();
        QApplication::processEvents();
        frame.runActive = false;
        return !frame.isMinimized();
    };
    CKzApp viewer({kz::Edition::Xbase, kz::Role::Viewer}, folder.binFolder());
    {
        CMainFrame frame(viewer);
        EXPECT_FALSE(restored(frame));
    }
    CKzApp designer({}, folder.binFolder());
    ASSERT_TRUE(designer.InitInstance({"/G"}));
    EXPECT_TRUE(restored(*designer.mainFrame()));
}

// The scope prompt of a run over a descending index tag starts from the
// end of the table: its first radio button reads "&End of Table".
TEST(StartUp, ViewerScopePromptOverADescendingTag) {
    KZ_SKIP_WITHOUT_SHARED_FIXTURES();
    kz::test::ProgramFolder folder;
    const auto data = folder.root / "EXAMPLE";
    for (const char* ext : {".DBF", ".CDX", ".FPT"})
        std::filesystem::copy_file(kz::test::sharedFixture(std::string("xbase/codebase/DATA/EXAMPLE") + ext),
                                   data.string() + ext);
    kz::test::writeFile(folder.root / "e.spt",
                        "[Report]\nMasterTable=" + data.string() + ".DBF\n[Record]\nCharField=L_NAME,F,0\n");
    const auto report = folder.root / "e.kzd";
    ASSERT_EQ(std::system(("'" + (kz::test::buildDir() / "bin" / "kzsample").string() + "' '" +
                           (folder.root / "e.spt").string() + "' '" + report.string() + "' > /dev/null")
                              .c_str()),
              0);
    const auto keys = folder.root / "scope.txt";
    kz::test::writeFile(keys, "RI_REPORT=" + report.string() +
                                  "\nRI_PRINTER=D\nRI_SCOPE=?\nRI_MINDEX=" + data.string() + ".CDX,N,CLASS_LIST\n");
    TestHook hook;
    std::vector<std::string> labels;
    hook.answerDialog([&](kz::DialogHost& h) {
        labels = {h.itemText(203), h.itemText(208)};
        return kz::kIdDlgCancel;
    });
    CKzApp app({kz::Edition::Xbase, kz::Role::Viewer}, folder.binFolder());
    ASSERT_TRUE(app.InitInstance({"/O" + (folder.root / "status.out").string(), "/T" + keys.string()}));
    app.RunViewer();
    ASSERT_EQ(hook.shown().size(), 1u);
    EXPECT_EQ(hook.shown()[0].name, "DSCOPE");
    EXPECT_EQ(labels, (std::vector<std::string>{"&End of Table", "&Beginning of Table"}));
}

TEST(Program, KzdScreenshotStartsAndShutsDownInOrder) {
    kz::test::TempDir dir;
    const std::string exe = (kz::test::buildDir() / "bin" / "kzd").string();
    const std::string png = (dir / "frame.png").string();
    std::vector<std::string> env{"QT_QPA_PLATFORM=offscreen", "XDG_CONFIG_HOME=" + (dir / "config").string(),
                                 "XDG_RUNTIME_DIR=" + dir.path().string(), "HOME=" + dir.path().string()};
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    // The sample table of the demo, made into an instant report at start-up.
    std::string a0 = exe, a1 = "--screenshot", a2 = png,
                a3 = "/I" + (kz::test::sourceDir() / "samples" / "orders.dbf").string();
    char* argv[] = {a0.data(), a1.data(), a2.data(), a3.data(), nullptr};
    const std::string log = (dir / "out.txt").string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv, envp.data()), 0);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(kz::test::readFile(log).rfind("Report open: ", 0), 0u) << kz::test::readFile(log);
    QImage shot(QString::fromStdString(png));
    EXPECT_FALSE(shot.isNull());
    EXPECT_GT(shot.width(), 100);
    kz::SettingsFile ini((dir / "config" / "kzreport" / "kzd.ini").string());
    EXPECT_EQ(ini.getInt("Save List", "IVer", -1), 2);
    EXPECT_EQ(ini.getInt("Frame", "Show", -1), 1);
}

}  // namespace

namespace {

// Starts the designer with a saved placement and shows the frame.
struct Placed {
    kz::test::ProgramFolder folder;
    std::unique_ptr<CKzApp> app;
    explicit Placed(const std::string& frame) {
        std::filesystem::create_directories(folder.config / "kzreport");
        kz::test::writeFile(folder.config / "kzreport" / "kzd.ini", "[Frame]\n" + frame);
        app = std::make_unique<CKzApp>(kz::ProgramKind{}, folder.binFolder());
        EXPECT_TRUE(app->InitInstance({"/G"}));  // no splash phase: placed at once
    }
};

TEST(Placement, SavedPlacementAndItsLimits) {
    TestHook hook;
    {
        Placed p("Show=1\nLeft=10\nTop=20\nRight=510\nBottom=420\n");
        EXPECT_EQ(p.app->mainFrame()->geometry().size(), QSize(500, 400));
        EXPECT_EQ(p.app->showCommand(), -1);  // used once
    }
    {
        Placed p("Show=1\nLeft=-32000\nTop=20\nRight=510\nBottom=420\n");
        EXPECT_EQ(p.app->mainFrame()->geometry().size(), QSize(800, 600));  // the default rectangle
    }
    {
        // Edges that would overflow or make a huge window: the default rectangle.
        Placed p("Show=1\nLeft=-31999\nTop=0\nRight=2147483647\nBottom=400\n");
        EXPECT_EQ(p.app->mainFrame()->geometry().size(), QSize(800, 600));
    }
    {
        Placed p("Show=2\n");  // a minimised window is never restored
        EXPECT_FALSE(p.app->mainFrame()->isMinimized());
        EXPECT_TRUE(p.app->mainFrame()->isVisible());
    }
    {
        Placed p("Show=3\n");
        EXPECT_TRUE(p.app->mainFrame()->isMaximized());
    }
}

TEST(MainFrame, CloseDuringARunOnlyCancelsIt) {
    kz::test::ProgramFolder folder;
    TestHook hook;
    CKzApp app({}, folder.binFolder());
    ASSERT_TRUE(app.InitInstance({"/G"}));
    CMainFrame* frame = app.mainFrame();
    int runCode = 0;
    frame->runActive = true;
    frame->runCode = &runCode;
    EXPECT_FALSE(frame->close());
    EXPECT_EQ(runCode, -3);
    EXPECT_TRUE(frame->isVisible());
    // Previewing with the preview view shown: the preview stops, nothing closes.
    frame->runActive = false;
    frame->previewing = true;
    runCode = 0;
    int stopped = 0;
    frame->stopPreview = [&] { ++stopped; };
    EXPECT_FALSE(frame->close());
    EXPECT_EQ(stopped, 1);
    EXPECT_EQ(runCode, 0);
    // Previewing without a preview view: the run is cancelled.
    frame->stopPreview = nullptr;
    EXPECT_FALSE(frame->close());
    EXPECT_EQ(runCode, -3);
    frame->previewing = false;
    EXPECT_TRUE(frame->close());
}

// The designer's own preview: closing the frame closes the preview window,
// as Close Preview Window does, and the frame stays.
TEST(MainFrame, CloseDuringTheDesignersPreviewEndsThePreview) {
    kz::test::ProgramFolder folder;
    TestHook hook;
    CKzApp app({}, folder.binFolder());
    ASSERT_TRUE(app.InitInstance({"/G"}));
    CMainFrame* frame = app.mainFrame();
    struct NoPaint : kz::run::PageOutput {
        bool paintPage(const KzRect*) override { return true; }
    } out;
    KzPageContext ctx{};
    ctx.size = sizeof ctx;
    ctx.physicalWidth = 10200, ctx.physicalHeight = 13200;
    ctx.deviceDpiX = ctx.deviceDpiY = 1200;
    ctx.screenDpiX = ctx.screenDpiY = 96;
    ctx.heldPages = 1;
    ctx.zoomLevel = 1;
    kz::PreviewWindow preview(out, ctx, "Print Preview");
    preview.show();
    app.document()->previewOpen = true;  // as the designer's preview run marks it
    EXPECT_FALSE(frame->close());
    EXPECT_TRUE(frame->isVisible());
    EXPECT_FALSE(preview.isVisible());
    EXPECT_EQ(preview.how(), kz::run::PreviewEnd::Closed);
    app.document()->previewOpen = false;
}

TEST(MainFrame, WizardPollingEnablesTheFrameWhenItEnds) {
    kz::test::ProgramFolder folder;
    TestHook hook;
    CKzApp app({}, folder.binFolder());
    ASSERT_TRUE(app.InitInstance({"/G"}));
    CMainFrame* frame = app.mainFrame();
    std::string t = "/bin/true";
    char* argv[] = {t.data(), nullptr};
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, t.c_str(), nullptr, nullptr, argv, environ), 0);
    frame->WatchWizard(pid);
    EXPECT_FALSE(frame->isEnabled());
    EXPECT_TRUE(frame->FrameTimerActive(CMainFrame::kTimerWizard));
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (frame->isEnabled()) QCoreApplication::exit(0);
    });
    poll.start(50);
    QTimer::singleShot(20000, [] { QCoreApplication::exit(1); });  // never hangs the tests
    EXPECT_EQ(QApplication::exec(), 0);
    EXPECT_EQ(frame->WizardProcess(), 0);
    EXPECT_FALSE(frame->FrameTimerActive(CMainFrame::kTimerWizard));
}

TEST(StartUp, SqlEditionDesigner) {
    kz::test::ProgramFolder folder;
    TestHook hook;
    // The machine's registered owner writes the SQL edition's reports.
    ASSERT_TRUE(kz::registry::Store().setString("HKEY_LOCAL_MACHINE\\SOFTWARE\\Kzsoft\\Office", "RegisteredOwner",
                                                "Mary Owner"));
    CKzApp app({kz::Edition::Sql, kz::Role::Designer}, folder.binFolder());
    ASSERT_TRUE(app.InitInstance({"/E;UID=x", "/G"}));
    ASSERT_NE(app.document()->RepIO(), nullptr);
    EXPECT_EQ(app.document()->RepIO()->summary.author, "Mary Owner");
    EXPECT_EQ(app.windowTitle, "K&Z SQL");
    EXPECT_EQ(app.commandOptions.connectSuffix, ";UID=x");
    // The /E text reaches every connection the designer makes.
    kz::sql::SqlTables* tables = kz::sql::SqlTables::of(*app.document()->RecordModel());
    ASSERT_NE(tables, nullptr);
    EXPECT_EQ(tables->session().GetProgramConnectSuffix(), ";UID=x");
    // Patterns of the SQL edition: '%' and '_', no escape character.
    EXPECT_EQ(kz::comparisonSettings().multiWildcard, '%');
    EXPECT_EQ(kz::comparisonSettings().singleWildcard, '_');
    EXPECT_EQ(kz::comparisonSettings().escapeChar, '\0');
    EXPECT_TRUE(app.workFolder.empty());  // the SQL edition makes none
    ASSERT_GE(hook.shown().size(), 1u);
    // Without its SQL function-name file it says it goes generic, and goes on.
    EXPECT_EQ(hook.shown()[0].text.rfind("Missing KQDSQL.INI.", 0), 0u);
    EXPECT_EQ(hook.shown()[0].type, 4);
    // File > New User-SQL, the designer's own: there and ready.
    QAction* newUserSql = app.mainFrame()->commandAction(32002);
    ASSERT_NE(newUserSql, nullptr);
    EXPECT_EQ(newUserSql->text().toStdString(), "New User-S&QL...");
    app.mainFrame()->UpdateCommandStates();
    EXPECT_TRUE(newUserSql->isEnabled());

    // /E may not name the driver's library: the command line is refused.
    hook.clear();
    CKzApp refused({kz::Edition::Sql, kz::Role::Designer}, folder.binFolder());
    EXPECT_FALSE(refused.InitInstance({"/EDRIVER=/tmp/evil.so", "/G"}));
    ASSERT_FALSE(hook.shown().empty());
    EXPECT_NE(hook.shown().back().text.find("DRIVER"), std::string::npos) << hook.shown().back().text;

    // A query definition that is not there: said, and the program runs.
    hook.clear();
    CKzApp withQuery({kz::Edition::Sql, kz::Role::Designer}, folder.binFolder());
    ASSERT_TRUE(withQuery.InitInstance({"orders.rwq"}));
    ASSERT_EQ(hook.shown().size(), 2u);
    EXPECT_EQ(hook.shown()[1].text.rfind("Error in Report Writer Query definition", 0), 0u);
    EXPECT_FALSE(withQuery.reportOpen);
}

}  // namespace

namespace {

TEST(MainFrame, AboutBoxFromTheCompiledTemplate) {
    kz::test::ProgramFolder folder;
    kz::test::writeFile(folder.bin / "kzd.ini", "[User Info]\nUserName=Mary\nCompany=Acme\n");
    TestHook hook;
    CKzApp app({}, folder.binFolder());
    ASSERT_TRUE(app.InitInstance({"/G"}));
    hook.clear();
    std::vector<std::string> seen;
    CMainFrame* frame = app.mainFrame();
    bool busy = false, minimised = true;
    hook.answerDialog([&](kz::DialogHost& h) {
        for (int id : {200, 209, 203, 204}) seen.push_back(h.itemText(id));
        // While it is open the frame is marked busy and not minimised.
        busy = (frame->modeWord & CMainFrame::kModeModal) != 0;
        minimised = frame->isMinimized();
        return 1;
    });
    frame->showMinimized();
    frame->ShowAbout();
    EXPECT_TRUE(busy);
    EXPECT_FALSE(minimised);
    EXPECT_EQ(frame->modeWord & CMainFrame::kModeModal, 0);
    ASSERT_EQ(hook.shown().size(), 1u);
    EXPECT_EQ(hook.shown()[0].name, "DAbout");
    EXPECT_EQ(seen, (std::vector<std::string>{"K&Z for Windows, Xbase Edition", "Version  10.0,  Build 10.0.012",
                                              "Mary", "Acme"}));
}

// A company name far wider than its frame is cut there: the box is as
// wide as with a short one and stays centred over the frame.
TEST(MainFrame, ALongCompanyNameLeavesTheAboutBoxCentred) {
    kz::test::ProgramFolder folder;
    TestHook hook;
    CKzApp app({}, folder.binFolder());
    ASSERT_TRUE(app.InitInstance({"/G"}));
    CMainFrame* frame = app.mainFrame();
    frame->setGeometry(100, 100, 900, 700);
    frame->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame));
    std::vector<int> widths;
    for (const std::string& company : {std::string("Acme"), std::string(200, 'W')}) {
        kz::test::writeFile(folder.bin / "kzd.ini", "[User Info]\nUserName=Mary\nCompany=" + company + "\n");
        QRect box;
        int wanted = 0;
        hook.answerDialog([&](kz::DialogHost& h) {
            if (auto* qt = dynamic_cast<kz::ui::QtDialogHost*>(&h)) {
                EXPECT_TRUE(QTest::qWaitForWindowExposed(qt->dialog()));
                QApplication::processEvents();
                box = qt->dialog()->geometry();
                wanted = qt->dialog()->sizeHint().width();
            }
            return 1;
        });
        frame->ShowAbout();
        widths.push_back(wanted);
        EXPECT_NEAR(box.center().x(), frame->geometry().center().x(), 2) << company.size();
    }
    ASSERT_EQ(widths.size(), 2u);
    EXPECT_EQ(widths[1], widths[0]);
}

// [Defaults] AboutBox naming a picture of 300 x 200: the box is the
// picture 2 pixels in from its edges with OK under it; the texts are gone.
TEST(MainFrame, AboutBoxOfAPicture) {
    kz::test::ProgramFolder folder;
    QImage picture(300, 200, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    const auto path = folder.root / "about.png";
    ASSERT_TRUE(picture.save(QString::fromStdString(path.string()), "PNG"));
    kz::test::writeFile(folder.bin / "kzd.ini", "[Defaults]\nAboutBox=" + path.string() + "\n");
    TestHook hook;
    CKzApp app({}, folder.binFolder());
    ASSERT_TRUE(app.InitInstance({"/G"}));
    hook.clear();
    QRect box, pictureButton, ok;
    bool noticeShown = true;
    hook.answerDialog([&](kz::DialogHost& h) {
        auto* qt = dynamic_cast<kz::ui::QtDialogHost*>(&h);
        if (!qt) return 1;
        QDialog* d = qt->dialog();
        box = d->rect();
        pictureButton = kz::ui::dialogItem(d, 100)->geometry();
        ok = kz::ui::dialogItem(d, 1)->geometry();
        noticeShown = kz::ui::dialogItem(d, 206)->isVisibleTo(d);
        return 1;
    });
    app.mainFrame()->ShowAbout();
    ASSERT_EQ(hook.shown().size(), 1u);
    EXPECT_EQ(box.width(), 304);
    EXPECT_EQ(pictureButton, QRect(2, 2, 300, 200));
    EXPECT_EQ(ok.top(), 207);
    EXPECT_NEAR(ok.left() + ok.width() / 2.0, 152, 1);  // centred
    EXPECT_FALSE(noticeShown);
}

// The SQL designer's About box names its own edition.
TEST(MainFrame, SqlAboutBoxNamesTheSqlEdition) {
    kz::test::ProgramFolder folder;
    TestHook hook;
    CKzApp app({kz::Edition::Sql, kz::Role::Designer}, folder.binFolder());
    ASSERT_TRUE(app.InitInstance({"/G"}));
    hook.clear();
    std::string product;
    hook.answerDialog([&](kz::DialogHost& h) {
        product = h.itemText(200);
        return 1;
    });
    app.mainFrame()->ShowAbout();
    ASSERT_EQ(hook.shown().size(), 1u);
    EXPECT_EQ(hook.shown()[0].caption, "About K&Z SQL");
    EXPECT_EQ(product, "K&Z for Windows, SQL Edition");
}

// The Help menu's keys are the frame's own: F1 the help topics, Ctrl+F1
// the About box its menu item names.
TEST(MainFrame, CtrlF1OpensTheAboutBox) {
    kz::test::ProgramFolder folder;
    TestHook hook;
    CKzApp app({}, folder.binFolder());
    ASSERT_TRUE(app.InitInstance({"/G"}));
    hook.clear();
    CMainFrame* frame = app.mainFrame();
    frame->show();
    frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame));
    hook.answerDialog([](kz::DialogHost&) { return 1; });
    QTest::keyClick(frame, Qt::Key_F1, Qt::ControlModifier);
    ASSERT_EQ(hook.shown().size(), 1u);
    EXPECT_EQ(hook.shown()[0].name, "DAbout");
}

}  // namespace

namespace {

TEST(MainFrame, RegionalSettingsChangeIsReadAgain) {
    kz::test::ProgramFolder folder;
    TestHook hook;
    kz::profile::writeProfileString("intl", "sDecimal", ".");
    CKzApp app({}, folder.binFolder());
    ASSERT_TRUE(app.InitInstance({"/G"}));
    EXPECT_EQ(app.settings().intl.decimal, '.');
    kz::profile::writeProfileString("intl", "sDecimal", ",");
    QEvent change(QEvent::LocaleChange);
    QCoreApplication::sendEvent(app.mainFrame(), &change);
    EXPECT_EQ(app.settings().intl.decimal, ',');
}

}  // namespace

TEST(MainFrame, ClosingAChangedReportAsksToSaveItTheViewerNever) {
    kz::test::ProgramFolder folder;
    TestHook hook;
    const auto saved = folder.root / "made.kzd";
    {
        CKzApp app({}, folder.binFolder());
        ASSERT_TRUE(app.InitInstance({"/G"}));
        CKzDoc* doc = app.document();
        doc->NewEmptyReport();
        doc->reportOpen = true;
        doc->modified = true;
        CMainFrame* frame = app.mainFrame();
        hook.clear();  // what start-up said
        // Cancel keeps the frame; Yes with the file dialog cancelled keeps it too.
        hook.answerMessage(kz::kIdCancel);
        EXPECT_FALSE(frame->close());
        hook.answerMessage(kz::kIdYes);
        hook.answerFile(std::nullopt);
        EXPECT_FALSE(frame->close());
        ASSERT_EQ(hook.shown().size(), 3u);
        EXPECT_EQ(hook.shown()[0].text, "Save changes to report 'Untitled'?");
        EXPECT_EQ(hook.shown()[1].text, hook.shown()[0].text);
        EXPECT_EQ(hook.shown()[2].kind, kz::ui::ShownWindow::File);
        EXPECT_EQ(hook.shown()[2].name, "FileSave");
        EXPECT_EQ(hook.shown()[2].caption, "Save As");
        // A table a report names that is nowhere: the designer asks with the
        // file-open dialog.
        hook.clear();
        hook.answerFile("/elsewhere/orders.dbf");
        EXPECT_EQ(doc->fileLocator->locate(kz::tableOrIndexRequest("C:\\DATA\\ORDERS.DBF", true, true, 3091, {})),
                  "/elsewhere/orders.dbf");
        ASSERT_EQ(hook.shown().size(), 1u);
        EXPECT_EQ(hook.shown()[0].name, "FileOpen");
        EXPECT_EQ(hook.shown()[0].caption, "Master  Table");
        // Yes and a file: the report is written and the frame goes.
        hook.clear();
        hook.answerMessage(kz::kIdYes);
        hook.answerFile(saved.string());
        EXPECT_TRUE(frame->close());
        EXPECT_TRUE(kz::doc::isCompoundFile(saved));
    }
    {
        // No: the frame goes without saving.
        CKzApp app({}, folder.binFolder());
        ASSERT_TRUE(app.InitInstance({"/G"}));
        app.document()->NewEmptyReport();
        app.document()->reportOpen = true;
        app.document()->modified = true;
        hook.clear();
        hook.answerMessage(kz::kIdNo);
        EXPECT_TRUE(app.mainFrame()->close());
        EXPECT_EQ(hook.shown().size(), 1u);
    }
    {
        CKzApp app({kz::Edition::Xbase, kz::Role::Viewer}, folder.binFolder());
        ASSERT_TRUE(app.InitInstance({}));
        app.document()->NewEmptyReport();
        app.document()->reportOpen = true;
        app.document()->modified = true;
        hook.clear();
        EXPECT_EQ(app.document()->fileLocator, &kz::doc::noFileLocator());  // reports a missing file, asks nothing
        EXPECT_TRUE(app.mainFrame()->close());
        EXPECT_TRUE(hook.shown().empty());
    }
}

TEST(MainFrame, FileMenuOpensAndSavesThroughTheFileDialog) {
    kz::test::ProgramFolder folder;
    TestHook hook;
    const auto first = folder.root / "first.kzd";
    CKzApp app({}, folder.binFolder());
    ASSERT_TRUE(app.InitInstance({"/G"}));
    CKzDoc* doc = app.document();
    CMainFrame* frame = app.mainFrame();
    auto trigger = [&](const char* name) {
        QAction* a = frame->findChild<QAction*>(name);
        ASSERT_NE(a, nullptr) << name;
        a->trigger();
    };
    doc->NewEmptyReport();
    doc->reportOpen = true;
    doc->modified = true;
    hook.clear();

    // Save of a report without a file goes on as Save As.
    hook.answerFile(first.string());
    frame->UpdateCommandStates();
    trigger("cmd30010");
    ASSERT_TRUE(kz::doc::isCompoundFile(first));
    EXPECT_FALSE(doc->modified);
    ASSERT_FALSE(hook.shown().empty());
    EXPECT_EQ(hook.shown().back().caption, "Save As");

    // Save As to a new name.
    const auto second = folder.root / "second.kzd";
    hook.answerFile(second.string());
    trigger("cmd30020");
    EXPECT_TRUE(kz::doc::isCompoundFile(second));

    // Open, cancelled: the report stays; then the first file opens, the
    // changed report asked about first.
    doc->modified = true;
    hook.clear();
    hook.answerFile(std::nullopt);
    trigger("cmd32001");
    ASSERT_EQ(hook.shown().size(), 1u);
    EXPECT_EQ(hook.shown()[0].name, "FileOpen");
    EXPECT_EQ(hook.shown()[0].caption, "Open Report");
    EXPECT_TRUE(doc->modified);
    hook.clear();
    hook.answerFile(first.string());
    hook.answerMessage(kz::kIdNo);
    trigger("cmd32001");
    ASSERT_EQ(hook.shown().size(), 2u);
    EXPECT_EQ(hook.shown()[1].text, "Save changes to report 'second.kzd'?");
    EXPECT_TRUE(doc->reportOpen);
    EXPECT_FALSE(doc->modified);
    EXPECT_EQ(std::filesystem::path(std::string(doc->paths.get(kz::kPathReportFile))), first);
}
