// A report's life in the designer's frame as a user meets it in the first
// minutes: a Blank Report designed, saved and printed; the caption naming
// the report through New, Save As, Close and Open; Close and a cancelled
// load leaving nothing of the old layout drawn; the save question before
// the new report's master table; the start-up chooser over a placed frame.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QImage>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <filesystem>

#include "app/designer_print.h"
#include "app/format_bar.h"
#include "app/frame_commands.h"
#include "app/kz_app.h"
#include "app/main_frame.h"
#include "app/recent_files.h"
#include "design/design_commands.h"
#include "design/view/design_view.h"
#include "document/kz_doc.h"
#include "platform/dialogs/message_sink.h"
#include "platform/ui/template_dialog.h"
#include "platform/ui/test_hook.h"
#include "tests/app/app_fixture.h"
#include "tests/app/dialog_driving.h"
#include "tests/document/doc_test_support.h"
#include "tests/document/saved_instant_report.h"

namespace kz {
namespace {

namespace fs = std::filesystem;

class ReportLifecycle : public ::testing::Test {
protected:
    void SetUp() override {
        table = folder.root / "ORDERS.DBF";
        fs::copy_file(test::sourceDir() / "samples" / "orders.dbf", table);
    }
    void start(bool unattended = true) {
        app = std::make_unique<CKzApp>(ProgramKind{}, folder.binFolder());
        ASSERT_TRUE(app->InitInstance(unattended ? std::vector<std::string>{"/G"} : std::vector<std::string>{}));
        frame = app->mainFrame();
        doc = app->document();
    }
    void TearDown() override {
        if (doc) doc->modified = false;
        app.reset();
    }
    QString caption(const std::string& name) const {
        return QString::fromStdString((name.empty() ? "" : name + " - ") + app->windowTitle);
    }
    // The chooser's button clicked.
    static std::function<int(DialogHost&)> choose(int id) {
        return [id](DialogHost& host) {
            QDialog* d = static_cast<ui::QtDialogHost&>(host).dialog();
            QTest::mouseClick(d->findChild<QAbstractButton*>("id" + QString::number(id)), Qt::LeftButton);
            return 0;
        };
    }
    // Whether the view's visible part is all white: nothing drawn.
    static bool blank(design::DesignView& view) {
        const QImage shot = view.viewport()->grab().toImage();
        for (int y = 0; y < shot.height(); y += 2)
            for (int x = 0; x < shot.width(); x += 2)
                if (shot.pixelColor(x, y) != QColor(Qt::white)) return false;
        return true;
    }

    test::ProgramFolder folder;
    ui::TestHook hook;
    fs::path table;
    std::unique_ptr<CKzApp> app;
    CMainFrame* frame = nullptr;
    CKzDoc* doc = nullptr;
};

TEST_F(ReportLifecycle, ABlankReportIsDesignedSavedAndPrinted) {
    start();
    doc->fileNewPreference = 0;
    hook.answerDialog(choose(202));  // Blank Report
    hook.answerFile(table.string());
    frame->commandAction(cmd::kNew)->trigger();
    ASSERT_TRUE(doc->reportOpen);
    design::DesignView* view = frame->DesignView();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(view->session().isOpen());
    EXPECT_EQ(frame->windowTitle(), caption("Untitled"));
    // Its bands' first lines: page header, record, page footer.
    EXPECT_EQ(doc->bandLines[0].band, doc::kBandPageHeader);
    EXPECT_EQ(doc->bandLines[5].band, doc::kBandRecord);
    EXPECT_EQ(doc->bandLines[7].band, doc::kBandPageFooter);
    for (int id : {design::kCmdInsertField, design::kCmdInsertBandLine, design::kCmdCreateBandLine,
                   design::kCmdInsertLine, design::kCmdInsertBox, design::kCmdInsertPicture, design::kCmdInsertChart,
                   design::kCmdHorizontalRuler, design::kCmdGrid})
        EXPECT_TRUE(frame->commandAction(id)->isEnabled()) << id;

    // A second record line, and CUSTOMER placed on the first.
    design::DesignSession& s = view->session();
    s.setCursor(5, 0);
    ASSERT_TRUE(view->runCommand(design::kCmdInsertBandLine));
    EXPECT_EQ(doc->bandLines[6].band, doc::kBandRecord);
    s.setCursor(5, 10);
    ASSERT_TRUE(view->runCommand(design::kCmdInsertField));
    ASSERT_NO_FATAL_FAILURE(test::placeFromFieldPalette("CUSTOMER"));
    bool placed = false;
    for (const design::DesignObject& o : s.layout().objects()) placed |= o.run.kind == run::ObjectKind::Field;
    EXPECT_TRUE(placed);

    // Saved under a name the caption shows, then printed.
    const fs::path saved = folder.root / "blank.kzd";
    hook.answerFile(saved.string());
    frame->commandAction(cmd::kSaveAs)->trigger();
    ASSERT_TRUE(fs::exists(saved));
    EXPECT_FALSE(doc->modified);
    EXPECT_EQ(frame->windowTitle(), caption("blank.kzd"));
    const fs::path pdf = folder.root / "blank.pdf";
    doc->content.printer = doc::Printer{"K&Z PDF Export", "", "FILE:"};
    doc->content.page.words[kRsOutputKind] = 2;
    doc->content.page.outputFile = pdf.string();
    ASSERT_TRUE(designerPrintReport(*doc, false));
    const std::string text = test::commandOutput("pdftotext -layout '" + pdf.string() + "' -");
    EXPECT_NE(text.find("Greenfield Farms"), std::string::npos) << text;
    doc->modified = false;
}

// A picture the report names that is nowhere: its whole path stands on the
// status bar while the user is told of it, and is gone once the user has
// answered.
TEST_F(ReportLifecycle, AMissingPictureShowsItsPathWhileTheUserIsAsked) {
    const fs::path report = folder.root / "pic.kzd";
    const fs::path picture = folder.root / "gone" / "logo.bmp";
    ASSERT_NO_FATAL_FAILURE(doctest::saveInstantReport(table, report, [&](CKzDoc& d, CKzComposite&) {
        doc::PictureObject p;
        p.xinch = p.yinch = 20;
        p.path = picture.string();
        d.pictures.push_back(p);
    }));
    start();
    std::vector<std::string> shownWithBox;
    const MessageHandler outer = setMessageHandler({});
    setMessageHandler([&](int type, std::string_view text) {
        shownWithBox.push_back(frame->statusPaneText(0).toStdString());
        return outer(type, text);
    });
    hook.answerFile(report.string());  // File > Open
    hook.answerMessage(2);             // Ignore: the report opens without it
    frame->commandAction(cmd::kOpen)->trigger();
    setMessageHandler(outer);
    ASSERT_TRUE(doc->reportOpen);
    ASSERT_FALSE(hook.shown().empty());
    EXPECT_EQ(hook.shown().back().type, kMsgErrorIgnore);
    EXPECT_EQ(shownWithBox, std::vector<std::string>{picture.string()});
    EXPECT_NE(frame->statusPaneText(0).toStdString(), picture.string());
}

TEST_F(ReportLifecycle, CloseAndACancelledLoadLeaveNothingDrawn) {
    fs::path report;
    fs::create_directories(folder.root / "sample");
    ASSERT_NO_FATAL_FAILURE(test::makeSampleOrdersReport(folder.root / "sample", report));
    start();
    hook.answerFile(report.string());
    frame->commandAction(cmd::kOpen)->trigger();
    ASSERT_TRUE(doc->reportOpen);
    design::DesignView* view = frame->DesignView();
    ASSERT_NE(view, nullptr);
    view->resize(600, 400);
    EXPECT_EQ(frame->windowTitle(), caption("orders.kzd"));
    EXPECT_FALSE(blank(*view));
    EXPECT_FALSE(frame->SinglePane());

    frame->commandAction(cmd::kClose)->trigger();
    ASSERT_FALSE(doc->reportOpen);
    EXPECT_FALSE(view->session().isOpen());
    EXPECT_TRUE(blank(*view));
    EXPECT_TRUE(view->findChild<QWidget*>("bandView")->isHidden());
    EXPECT_TRUE(view->findChild<QWidget*>("horizontalRuler")->isHidden());
    EXPECT_TRUE(frame->formatBar()->isHidden());
    EXPECT_TRUE(frame->SinglePane());
    EXPECT_EQ(frame->windowTitle(), caption(""));

    // Opened again, then a load that the user cancels: the table lost the
    // report's fields.
    hook.answerFile(report.string());
    frame->commandAction(cmd::kOpen)->trigger();
    ASSERT_TRUE(view->session().isOpen());
    EXPECT_FALSE(blank(*view));
    test::writeFile(report.parent_path() / "orders.dbf", doctest::cityTable());
    hook.clear();
    hook.answerFile(report.string());
    hook.answerMessage(kIdCancel);
    frame->commandAction(cmd::kOpen)->trigger();
    bool asked = false;
    for (const ui::ShownWindow& w : hook.shown()) asked |= w.text.find("no longer in database") != std::string::npos;
    EXPECT_TRUE(asked);
    EXPECT_FALSE(doc->reportOpen);
    EXPECT_FALSE(view->session().isOpen());
    EXPECT_TRUE(blank(*view));
    EXPECT_EQ(frame->windowTitle(), caption(""));
}

TEST_F(ReportLifecycle, TheSaveQuestionComesBeforeTheMasterTable) {
    start();
    doc->fileNewPreference = 2;  // instant reports
    hook.answerFile(table.string());
    frame->commandAction(cmd::kNew)->trigger();
    ASSERT_TRUE(doc->reportOpen);
    ASSERT_TRUE(doc->modified);
    // Cancel to the save question: no table is asked for, the report stays.
    hook.clear();
    hook.answerMessage(kIdCancel);
    frame->commandAction(cmd::kNew)->trigger();
    ASSERT_EQ(hook.shown().size(), 1u);
    EXPECT_EQ(hook.shown()[0].kind, ui::ShownWindow::Message);
    EXPECT_TRUE(doc->reportOpen);
    EXPECT_TRUE(doc->modified);
    // Not saved, then the table: asked once each, in that order.
    hook.clear();
    hook.answerMessage(kIdNo);
    hook.answerFile(table.string());
    frame->commandAction(cmd::kNew)->trigger();
    ASSERT_EQ(hook.shown().size(), 2u);
    EXPECT_EQ(hook.shown()[0].kind, ui::ShownWindow::Message);
    EXPECT_EQ(hook.shown()[1].name, "FileOpen");
    EXPECT_TRUE(doc->reportOpen);
}

// From a template too: the save question first, once, then the template.
TEST_F(ReportLifecycle, TheSaveQuestionComesBeforeTheTemplate) {
    start();
    doc->fileNewPreference = 2;
    hook.answerFile(table.string());
    frame->commandAction(cmd::kNew)->trigger();
    ASSERT_TRUE(doc->reportOpen);
    const fs::path model = folder.root / "model.kzd";
    ASSERT_EQ(doc->SaveReportFile(model), Outcome::Done);
    doc->modified = true;
    doc->fileNewPreference = 4;  // template reports
    hook.clear();
    hook.answerMessage(kIdCancel);
    frame->commandAction(cmd::kNew)->trigger();
    ASSERT_EQ(hook.shown().size(), 1u);
    EXPECT_EQ(hook.shown()[0].kind, ui::ShownWindow::Message);
    EXPECT_TRUE(doc->modified);
    hook.clear();
    hook.answerMessage(kIdNo);
    hook.answerFile(model.string());
    frame->commandAction(cmd::kNew)->trigger();
    ASSERT_EQ(hook.shown().size(), 2u);
    EXPECT_EQ(hook.shown()[0].kind, ui::ShownWindow::Message);
    EXPECT_EQ(hook.shown()[1].kind, ui::ShownWindow::File);
    EXPECT_TRUE(doc->reportOpen);
    EXPECT_EQ(frame->windowTitle(), caption("Untitled"));
}

// A report saved when the question before New asks for it goes on the
// recent-file list as a File > Save would put it there.
TEST_F(ReportLifecycle, AReportSavedAtTheQuestionBeforeNewIsARecentFile) {
    start();
    doc->fileNewPreference = 2;
    hook.answerFile(table.string());
    frame->commandAction(cmd::kNew)->trigger();
    ASSERT_TRUE(doc->reportOpen && doc->modified);
    const fs::path saved = folder.root / "asked.kzd";
    hook.clear();
    hook.answerMessage(kIdYes);       // "Save changes to report 'Untitled'?"
    hook.answerFile(saved.string());  // its Save As
    hook.answerFile(table.string());  // the new report's master table
    frame->commandAction(cmd::kNew)->trigger();
    ASSERT_TRUE(fs::exists(saved));
    ASSERT_FALSE(frame->recentFiles()->entries().empty());
    EXPECT_EQ(frame->recentFiles()->entries().front(), saved.string());
}

TEST_F(ReportLifecycle, TheStartUpChooserStandsOverThePlacedFrame) {
    // A first run: no placement saved.
    start(false);
    QRect chooser, over;
    hook.answerDialog([&](DialogHost& host) {
        QDialog* d = static_cast<ui::QtDialogHost&>(host).dialog();
        chooser = d->frameGeometry();
        over = frame->frameGeometry();
        return kIdDlgCancel;
    });
    frame->EndSplash();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !hook.shown().empty(); }, 5000));
    EXPECT_EQ(hook.shown()[0].name, "DNewOpen");
    // Placed by the program, not left for the window system to place later.
    EXPECT_TRUE(frame->testAttribute(Qt::WA_Moved));
    EXPECT_LE((chooser.center() - over.center()).manhattanLength(), 8);
}

}  // namespace
}  // namespace kz
