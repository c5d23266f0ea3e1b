// The toolbar's Print of the sample report (sorted by city) to the PDF
// printer: once the job is done the status bar says how many records the
// sort read and selected, as the preview's counts pane does.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <filesystem>
#include <memory>
#include <string>

#include "app/frame_commands.h"
#include "app/kz_app.h"
#include "app/main_frame.h"
#include "document/kz_doc.h"
#include "platform/ui/template_dialog.h"
#include "platform/ui/test_hook.h"
#include "tests/app/app_fixture.h"
#include "tests/support/test_support.h"

namespace {

TEST(PrintCountsLine, APrintedSortedReportLeavesItsCountsOnTheStatusBar) {
    kz::test::ProgramFolder folder;
    kz::ui::TestHook hook;
    kz::ui::addTemplateFolder((kz::test::sourceFile("resources") / "ui").string());
    std::filesystem::path report;
    ASSERT_NO_FATAL_FAILURE(kz::test::makeSampleOrdersReport(folder.root.path(), report));
    auto app = std::make_unique<kz::CKzApp>(kz::ProgramKind{}, folder.binFolder());
    ASSERT_TRUE(app->InitInstance({"/G"}));
    kz::CMainFrame* frame = app->mainFrame();
    kz::CKzDoc* doc = app->document();
    ASSERT_EQ(doc->OpenReportFile(report), kz::Outcome::Done);
    frame->ReportChanged();

    const std::string pdf = (folder.root / "out.pdf").string();
    doc->content.page.words[kz::kRsOutputKind] = 2;
    doc->content.page.outputFile = pdf;
    doc->content.printer = kz::doc::Printer{"K&Z PDF Export", "", "FILE:"};
    hook.clear();
    QAction* print = frame->commandAction(kz::cmd::kPrintNow);
    ASSERT_NE(print, nullptr);
    print->trigger();
    QApplication::processEvents();
    for (const auto& w : hook.shown()) ADD_FAILURE() << w.name << ": " << w.text;
    EXPECT_TRUE(std::filesystem::exists(pdf));
    EXPECT_EQ(frame->statusPaneText(0).toStdString(), "Records Read: 12   Selected: 12");
    doc->modified = false;
}

}  // namespace
