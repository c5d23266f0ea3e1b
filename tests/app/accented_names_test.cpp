// A report saved through the designer into a folder and under a name with
// accents: the caption, the save question and the Open dialog name it as
// the user typed it; File > Open and the recent-file entry open it again
// without a word; kzdrun prints it. The names inside are ANSI and the file
// system's UTF-8: each side has to take the other's at its edge.
#include <gtest/gtest.h>

#include <QAction>
#include <QDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QString>
#include <algorithm>
#include <filesystem>

#include "app/frame_commands.h"
#include "app/kz_app.h"
#include "app/main_frame.h"
#include "app/recent_files.h"
#include "document/kz_doc.h"
#include "platform/dialogs/message_sink.h"
#include "platform/files/path_names.h"
#include "platform/ui/template_dialog.h"
#include "platform/ui/test_hook.h"
#include "platform/ui/text.h"
#include "tests/app/designer_on_table.h"

namespace kz {
namespace {

namespace fs = std::filesystem;

constexpr const char* kAnsiName = "\334n\357c\366d\351.kzd";  // "Ünïcödé.kzd" in Windows-1252

// The messages the designer showed since the hook was last cleared.
std::vector<std::string> messages(const ui::TestHook& hook) {
    std::vector<std::string> out;
    for (const ui::ShownWindow& w : hook.shown())
        if (w.kind == ui::ShownWindow::Message) out.push_back(w.text);
    return out;
}

TEST(AccentedNames, AReportSavedUnderThemOpensAgainFromOpenAndTheRecentListAndPrints) {
    test::DesignerOnTable designer;
    ASSERT_NO_FATAL_FAILURE(designer.start(1000, 700));
    ASSERT_NO_FATAL_FAILURE(designer.newReport("id201"));  // Instant Report
    CMainFrame* frame = designer.frame;
    CKzDoc* doc = designer.doc;
    ui::TestHook& hook = designer.hook;

    const fs::path folder = designer.folder.root / "Zürich";
    fs::create_directories(folder);
    const fs::path report = folder / "Ünïcödé.kzd";
    // What the file dialog answers: the name as the programs keep names.
    const std::string ansi = files::fromNativePath(report);
    ASSERT_EQ(files::fileNamePart(ansi), kAnsiName);
    const QString caption = QString::fromUtf8("Ünïcödé.kzd - ") + ui::toQt(designer.app->windowTitle);

    hook.answerFile(ansi);
    frame->commandAction(cmd::kSaveAs)->trigger();
    ASSERT_TRUE(fs::exists(report));
    EXPECT_EQ(frame->windowTitle(), caption);
    EXPECT_EQ(doc->paths.get(kPathReportFile), ansi);

    // Changed, then File > Open of the same file: the Open dialog and the
    // save question name it rightly, and it opens with no other message.
    doc->modified = true;
    hook.clear();
    hook.answerFile(ansi);
    hook.answerMessage(kIdNo);
    frame->commandAction(cmd::kOpen)->trigger();
    const std::vector<ui::ShownWindow>& shown = hook.shown();
    const auto open = std::find_if(shown.begin(), shown.end(), [](const auto& w) { return w.name == "FileOpen"; });
    ASSERT_NE(open, shown.end());
    EXPECT_EQ(open->text, ansi);
    ASSERT_FALSE(messages(hook).empty());
    EXPECT_EQ(messages(hook).front(), "Save changes to report '" + std::string(kAnsiName) + "'?");
    EXPECT_EQ(messages(hook).size(), 1u) << messages(hook).back();
    EXPECT_TRUE(doc->reportOpen);
    EXPECT_EQ(frame->windowTitle(), caption);

    // The recent-file entry shows the name and opens the report again.
    QAction* recent = frame->commandAction(cmd::kRecentFirst);
    EXPECT_TRUE(recent->text().endsWith(QString::fromUtf8("/Zürich/Ünïcödé.kzd"))) << recent->text().toStdString();
    frame->commandAction(cmd::kClose)->trigger();
    ASSERT_FALSE(doc->reportOpen);
    hook.clear();
    frame->UpdateCommandStates();
    recent->trigger();
    EXPECT_TRUE(messages(hook).empty()) << messages(hook).front();
    EXPECT_TRUE(doc->reportOpen);
    EXPECT_EQ(frame->windowTitle(), caption);
    EXPECT_EQ(frame->recentFiles()->entries().front(), ansi);

    const fs::path pdf = designer.folder.root / "accented.pdf";
    ASSERT_NO_FATAL_FAILURE(designer.printWithKzdrun(report, pdf));
    const std::string text = test::commandOutput("pdftotext -layout '" + pdf.string() + "' -");
    EXPECT_NE(text.find("Greenfield Farms"), std::string::npos) << text;
}

// The entries a library dialog lists, and a button of it pressed.
std::vector<std::string> listed(DialogHost& h) {
    std::vector<std::string> names;
    auto* list = static_cast<ui::QtDialogHost&>(h).dialog()->findChild<QListWidget*>("id200");
    for (int i = 0; list && i < list->count(); ++i) names.push_back(ui::fromQt(list->item(i)->text()));
    return names;
}
void press(DialogHost& h, const char* button) {
    static_cast<ui::QtDialogHost&>(h).dialog()->findChild<QPushButton*>(button)->click();
}

TEST(AccentedNames, ALibraryNamedWithThemOpensTakesACopiedReportAndRuns) {
    test::DesignerOnTable designer;
    ASSERT_NO_FATAL_FAILURE(designer.start(1000, 700));
    ASSERT_NO_FATAL_FAILURE(designer.newReport("id201"));  // Instant Report
    CMainFrame* frame = designer.frame;
    CKzDoc* doc = designer.doc;
    ui::TestHook& hook = designer.hook;

    // Two libraries in "Zürich", named as the programs keep names: the
    // report kept in one, the other holding a report of its own.
    const fs::path folder = designer.folder.root / "Zürich";
    fs::create_directories(folder);
    const std::string source = files::fromNativePath(folder / "Quellé.qv5");
    const std::string books = files::fromNativePath(folder / "Bücher.qv5");
    ASSERT_EQ(doc->SaveLibraryReport(source, "Orders"), Outcome::Done);
    ASSERT_EQ(doc->SaveLibraryReport(books, "Kept"), Outcome::Done);
    ASSERT_TRUE(fs::exists(folder / "Quellé.qv5"));
    ASSERT_TRUE(fs::exists(folder / "Bücher.qv5"));
    doc->modified = false;

    // File > Open of the source library lists its report; Copy Report puts
    // it into "Bücher.qv5" under a new name; the dialog is left.
    std::vector<std::string> first;
    hook.clear();
    hook.answerFile(source);
    hook.answerDialog([&](DialogHost& h) {
        first = listed(h);
        h.setCurrentIndex(200, 0);
        press(h, "id205");
        return kIdDlgCancel;
    });
    hook.answerFile(books);
    hook.answerDialog([](DialogHost& h) {
        static_cast<ui::QtDialogHost&>(h).dialog()->findChild<QLineEdit*>("id200")->setText("Orders copy");
        press(h, "id1");
        return 1;
    });
    frame->commandAction(cmd::kOpen)->trigger();
    EXPECT_EQ(first, std::vector<std::string>{"Orders"});
    EXPECT_TRUE(messages(hook).empty()) << messages(hook).front();

    // File > Open of "Bücher.qv5": both reports listed, the copy opened.
    std::vector<std::string> books_listed;
    hook.clear();
    hook.answerFile(books);
    hook.answerDialog([&](DialogHost& h) {
        books_listed = listed(h);
        h.setCurrentIndex(200, 1);
        press(h, "id1");
        return kIdDlgOk;
    });
    frame->commandAction(cmd::kOpen)->trigger();
    EXPECT_TRUE(messages(hook).empty()) << messages(hook).front();
    EXPECT_EQ(books_listed, (std::vector<std::string>{"Kept", "Orders copy"}));
    ASSERT_TRUE(doc->reportOpen);
    EXPECT_EQ(doc->titleName, "Orders copy");
    EXPECT_EQ(frame->recentFiles()->entries().front(), books);
    EXPECT_TRUE(frame->commandAction(cmd::kRecentFirst)->text().endsWith(QString::fromUtf8("Zürich/Bücher.qv5")))
        << frame->commandAction(cmd::kRecentFirst)->text().toStdString();

    // kzdrun prints the copy from the library, named as a user types it.
    const fs::path pdf = designer.folder.root / "books.pdf";
    test::writeFile(designer.folder.root / "keys.txt", "RI_LIBRARY=" + (folder / "Bücher.qv5").string() +
                                                           "\nRI_REPORT=Orders copy\nRI_PRINTER=0\nRI_WPTR=K&Z PDF "
                                                           "Export\nRI_OUTFILE=" +
                                                           pdf.string() + "\nRI_DISPERR=N\n");
    ASSERT_EQ(std::system(("cd '" + designer.folder.root.path().string() + "' && QT_QPA_PLATFORM=offscreen '" +
                           (test::buildDir() / "bin" / "kzdrun").string() + "' keys.txt > log.txt 2>&1")
                              .c_str()),
              0)
        << test::readFile(designer.folder.root / "log.txt");
    const std::string text = test::commandOutput("pdftotext -layout '" + pdf.string() + "' -");
    EXPECT_NE(text.find("Greenfield Farms"), std::string::npos) << text;
}

}  // namespace
}  // namespace kz
