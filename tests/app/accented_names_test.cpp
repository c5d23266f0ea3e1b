// A report saved through the designer into a folder and under a name with
// accents: the caption, the save question and the Open dialog name it as
// the user typed it; File > Open and the recent-file entry open it again
// without a word; kzdrun prints it. The names inside are ANSI and the file
// system's UTF-8: each side has to take the other's at its edge.
#include <gtest/gtest.h>

#include <QAction>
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

}  // namespace
}  // namespace kz
