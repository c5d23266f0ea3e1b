// The designer's frame and the desktop: a report file dropped on it opens,
// and a change of the installed fonts measures the open report again.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

#include "app/kz_app.h"
#include "app/main_frame.h"
#include "document/kz_doc.h"
#include "platform/dialogs/message_sink.h"
#include "platform/ui/test_hook.h"
#include "tests/app/app_fixture.h"
#include "tests/support/test_support.h"

namespace {

using kz::ui::TestHook;

class FrameDesktop : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::copy_file(kz::test::sourceFile("samples/orders.dbf"), folder.root / "orders.dbf");
        app = std::make_unique<kz::CKzApp>(kz::ProgramKind{}, folder.binFolder());
        ASSERT_TRUE(app->InitInstance({"/G"}));
        frame = app->mainFrame();
        doc = app->document();
        ASSERT_EQ(doc->NewReport(kz::doc::NewReportMode::Instant, (folder.root / "orders.dbf").string()),
                  kz::Outcome::Done);
        for (const char* name : {"first.kzd", "second.kzd"})
            ASSERT_EQ(doc->SaveReportFile(folder.root / name), kz::Outcome::Done);
        doc->CloseReport(true);
        hook.clear();
    }
    void TearDown() override {
        if (doc) doc->modified = false;
        app.reset();
    }
    // Drops the files on the frame as the desktop would: they enter it,
    // then are let go.
    void drop(const std::vector<std::string>& names, bool taken = true) {
        QMimeData data;
        QList<QUrl> urls;
        for (const auto& n : names) urls << QUrl::fromLocalFile(QString::fromStdString((folder.root / n).string()));
        data.setUrls(urls);
        // A file manager offers to copy, move or link, and with Shift held
        // proposes a move; the frame only ever copies, so the file stays
        // where it was.
        const Qt::DropActions offered = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;
        QDropEvent event(QPointF(40, 40), offered, &data, Qt::LeftButton, Qt::ShiftModifier);
        QDragEnterEvent enter(QPoint(40, 40), offered, &data, Qt::LeftButton, Qt::ShiftModifier);
        QApplication::sendEvent(frame, &enter);
        EXPECT_EQ(enter.isAccepted(), taken);
        if (taken) {
            EXPECT_EQ(enter.dropAction(), Qt::CopyAction);
        }
        // A refused drag is not let go on the frame; were it, the frame
        // would refuse it again.
        QApplication::sendEvent(frame, &event);
        EXPECT_EQ(event.isAccepted(), taken);
        if (taken) {
            EXPECT_EQ(event.dropAction(), Qt::CopyAction);
        }
    }
    kz::test::ProgramFolder folder;
    TestHook hook;
    std::unique_ptr<kz::CKzApp> app;
    kz::CMainFrame* frame = nullptr;
    kz::CKzDoc* doc = nullptr;
};

TEST_F(FrameDesktop, ADroppedReportOpensAfterTheSaveQuestion) {
    drop({"first.kzd"});
    ASSERT_TRUE(doc->reportOpen);
    EXPECT_EQ(doc->titleName, "first.kzd");
    EXPECT_TRUE(hook.shown().empty());
    ASSERT_NE(frame->DesignView(), nullptr);

    // Two files: nothing at all, not even the question.
    doc->modified = true;
    drop({"first.kzd", "second.kzd"}, false);
    EXPECT_TRUE(hook.shown().empty());
    EXPECT_EQ(doc->titleName, "first.kzd");

    // A changed report: Cancel keeps it.
    hook.answerMessage(kz::kIdCancel);
    drop({"second.kzd"});
    ASSERT_EQ(hook.shown().size(), 1u);
    EXPECT_EQ(hook.shown()[0].text, "Save changes to report 'first.kzd'?");
    EXPECT_EQ(doc->titleName, "first.kzd");
    EXPECT_TRUE(doc->modified);

    // No: the dropped report replaces it.
    hook.answerMessage(kz::kIdNo);
    drop({"second.kzd"});
    EXPECT_EQ(doc->titleName, "second.kzd");
    EXPECT_FALSE(doc->modified);
}

// A dropped table is the master table of a new instant report; a library
// opens its report; a file of no known kind, or a table with another, is
// refused without a word, and the open report stays as it was.
TEST_F(FrameDesktop, ADroppedTableStartsAnInstantReportAndOtherKindsAreRefused) {
    kz::test::writeFile(folder.root / "notes.txt", "not a report\n");
    drop({"first.kzd"});
    ASSERT_EQ(doc->SaveLibraryReport((folder.root / "sales.qv5").string(), "Orders"), kz::Outcome::Done);
    drop({"notes.txt"}, false);
    drop({"orders.dbf", "notes.txt"}, false);
    EXPECT_TRUE(hook.shown().empty());
    EXPECT_EQ(doc->titleName, "first.kzd");

    drop({"orders.dbf"});
    EXPECT_TRUE(hook.shown().empty());
    ASSERT_TRUE(doc->reportOpen);
    EXPECT_EQ(doc->paths.get(kz::kPathMasterTable), (folder.root / "orders.dbf").string());
    EXPECT_TRUE(doc->modified);  // a new report
    EXPECT_FALSE(doc->fieldPlacements.empty());

    // A library: the new report is offered for saving, then the library's
    // reports are listed.
    hook.answerMessage(kz::kIdNo);
    drop({"sales.qv5"});
    ASSERT_GE(hook.shown().size(), 1u);
    EXPECT_EQ(hook.shown()[0].text, "Save changes to report 'Untitled'?");
}

TEST_F(FrameDesktop, ANewSetOfFontsMeasuresTheOpenReportAgain) {
    drop({"first.kzd"});
    ASSERT_TRUE(doc->reportOpen);
    ASSERT_FALSE(doc->textObjects.empty());
    const int width = doc->textObjects.front().layout.width;
    ASSERT_GT(width, 3);
    // A width no text of the report has: fitted again to its text.
    doc->textObjects.front().layout.width = 3;
    Q_EMIT qApp->fontDatabaseChanged();
    const int fitted = doc->textObjects.front().layout.width;
    EXPECT_GT(fitted, 3);
    doc->textObjects.front().layout.width = 3;
    Q_EMIT qApp->fontDatabaseChanged();
    EXPECT_EQ(doc->textObjects.front().layout.width, fitted);
    EXPECT_FALSE(doc->modified);

    // Not while a run reads the report.
    doc->textObjects.front().layout.width = 3;
    frame->runActive = true;
    Q_EMIT qApp->fontDatabaseChanged();
    frame->runActive = false;
    EXPECT_EQ(doc->textObjects.front().layout.width, 3);
    doc->textObjects.front().layout.width = width;
}

}  // namespace
