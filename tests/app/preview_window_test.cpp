// The preview window offscreen over held pages: paging, zoom, the frame
// only when the page is too small to read, and how each command ends it.
#include <gtest/gtest.h>

#include <QAbstractScrollArea>
#include <QAction>
#include <QLabel>
#include <QTest>
#include <QTimer>

#include "app/preview_window.h"

namespace kz {
namespace {

// An output that counts the pages it was asked to paint.
struct PaintCount : run::PageOutput {
    int painted = 0;
    int lastPage = -1;
    KzPageContext* ctx = nullptr;
    bool paintPage(const KzRect*) override {
        ++painted;
        lastPage = ctx->currentPage;
        return true;
    }
};

struct Held {
    KzPageContext ctx{};
    PaintCount out;
    Held() {
        ctx.size = sizeof ctx;
        ctx.physicalWidth = 10200, ctx.physicalHeight = 13200;
        ctx.deviceDpiX = ctx.deviceDpiY = 1200;
        ctx.screenDpiX = ctx.screenDpiY = 96;
        ctx.heldPages = 3;
        ctx.zoomLevel = 1;
        out.ctx = &ctx;
    }
};

// The status line names the page shown, counted from the first page the
// run outputs: a report previewed from page 3 shows its second held page
// as page 4.
TEST(PreviewWindow, TheStatusLineShowsThePageNumber) {
    Held h;
    PreviewWindow w(h.out, h.ctx, "Preview");
    auto* page = w.findChild<QLabel*>("pageNumber");
    ASSERT_NE(page, nullptr);
    w.show();
    w.showPage(0);
    EXPECT_EQ(page->text().toStdString(), "Page:  1");
    w.setFirstPageNumber(3);
    w.action(kCmdNextPage)->trigger();
    EXPECT_EQ(page->text().toStdString(), "Page:  4");
    w.action(kCmdLastPage)->trigger();
    EXPECT_EQ(page->text().toStdString(), "Page:  5");
}

TEST(PreviewWindow, PagesAndZoom) {
    Held h;
    PreviewWindow w(h.out, h.ctx, "Preview");
    w.show();
    w.showPage(0);
    w.grab();
    EXPECT_GT(h.out.painted, 0);
    EXPECT_FALSE(w.action(kCmdPreviousPage)->isEnabled());
    w.action(kCmdLastPage)->trigger();
    EXPECT_EQ(w.currentPage(), 2);
    EXPECT_FALSE(w.action(kCmdNextPage)->isEnabled());
    w.action(kCmdNextPage)->trigger();  // past the last held page: stays
    EXPECT_EQ(w.currentPage(), 2);
    w.action(kCmdFirstPage)->trigger();
    EXPECT_EQ(w.currentPage(), 0);
    w.action(kCmdZoomIn)->trigger();
    EXPECT_EQ(h.ctx.zoomLevel, 2);
    EXPECT_FALSE(w.action(kCmdZoomIn)->isEnabled());
    w.action(kCmdZoomOut)->trigger();
    w.action(kCmdZoomOut)->trigger();
    EXPECT_EQ(h.ctx.zoomLevel, 0);
    // A window too small for a page of an inch and a half: only its frame.
    w.resize(120, 200);
    h.out.painted = 0;
    w.grab();
    EXPECT_EQ(h.out.painted, 0);
}

// A click on the page zooms in at the point, twice, and a third goes back
// to the whole page; a click beside the page does nothing.
TEST(PreviewWindow, ClicksZoomInAtThePointAndBackOut) {
    Held h;
    h.ctx.zoomLevel = 0;
    PreviewWindow w(h.out, h.ctx, "Preview");
    w.resize(800, 900);
    w.show();
    w.showPage(0);
    QWidget* page = w.findChild<QAbstractScrollArea*>()->viewport();
    const ZoomRecord whole = w.zoom().record(0);
    const int left = (page->width() - whole.width) / 2;
    QTest::mouseClick(page, Qt::LeftButton, {}, QPoint(left / 2, 100));  // the grey beside the page
    EXPECT_EQ(h.ctx.zoomLevel, 0);
    // A point a third down the page stays under the mouse (across, the page
    // as wide as the window scrolls no further than a sixth of an inch).
    const QPoint at(left + whole.width / 4, whole.height / 3);
    QTest::mouseClick(page, Qt::LeftButton, {}, at);
    EXPECT_EQ(h.ctx.zoomLevel, 1);
    const ZoomRecord one = w.zoom().record(1);
    EXPECT_NEAR(at.y() + one.scrollY, one.height / 3, 2);
    EXPECT_TRUE(w.action(kCmdZoomOut)->isEnabled());
    QTest::mouseClick(page, Qt::LeftButton, {}, at);
    EXPECT_EQ(h.ctx.zoomLevel, 2);
    const ZoomRecord two = w.zoom().record(2);
    EXPECT_NEAR(at.x() + two.scrollX, 2 * (at.x() + one.scrollX), 3);
    EXPECT_FALSE(w.action(kCmdZoomIn)->isEnabled());
    QTest::mouseClick(page, Qt::LeftButton, {}, at);
    EXPECT_EQ(h.ctx.zoomLevel, 0);
    QTest::mouseDClick(page, Qt::LeftButton, {}, at);
    EXPECT_GE(h.ctx.zoomLevel, 1);
}

TEST(PreviewWindow, EachCommandEndsItsWay) {
    struct Case {
        int command;
        run::PreviewEnd end;
    };
    for (const Case c :
         {Case{kCmdClosePreview, run::PreviewEnd::Closed}, Case{kCmdPrintReport, run::PreviewEnd::PrintRequested},
          Case{kCmdRestartReport, run::PreviewEnd::Restart}}) {
        Held h;
        PreviewWindow w(h.out, h.ctx, "Preview");
        QTimer::singleShot(0, &w, [&] { w.action(c.command)->trigger(); });
        EXPECT_EQ(w.exec(), c.end) << c.command;
    }
}

// Paging while the run goes on: the run holds a page and waits; Next at
// the last held page makes exactly one more page; Last Page lets the run go
// on without waiting until Pause; Restart and Close end the preview in the
// middle of the run; once the run has finished Next stops at the end.
TEST(PreviewWindow, PagesAsTheRunMakesThem) {
    Held h;
    h.ctx.heldPages = 0;
    PreviewWindow w(h.out, h.ctx, "Preview");
    w.setRunGoingOn();
    // A preview that waits where it should not ends the test instead of hanging it.
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, &w, [&] { w.end(run::PreviewEnd::Closed); });
    guard.start(20000);
    int made = 0;
    auto makePage = [&] {
        h.ctx.heldPages = ++made;
        return w.waitForPage();
    };
    auto then = [&](int command) { QTimer::singleShot(0, &w, [&w, command] { w.action(command)->trigger(); }); };

    then(kCmdNextPage);
    ASSERT_TRUE(makePage());  // page 1 shown; Next asks for page 2
    EXPECT_EQ(w.currentPage(), 0);
    EXPECT_TRUE(w.action(kCmdNextPage)->isEnabled());
    then(kCmdLastPage);
    ASSERT_TRUE(makePage());  // page 2 shown; Last Page runs on
    EXPECT_EQ(w.currentPage(), 1);
    EXPECT_TRUE(w.runningToLastPage());
    EXPECT_TRUE(w.action(kCmdPause)->isEnabled());
    ASSERT_TRUE(makePage());  // no wait while running to the last page
    ASSERT_TRUE(makePage());
    EXPECT_EQ(w.currentPage(), 3);
    w.action(kCmdPause)->trigger();
    EXPECT_FALSE(w.runningToLastPage());
    then(kCmdPreviousPage);
    then(kCmdNextPage);
    then(kCmdNextPage);  // at the last held page again: one more page
    ASSERT_TRUE(makePage());
    EXPECT_EQ(made, 5);
    then(kCmdRestartReport);
    EXPECT_FALSE(makePage());
    EXPECT_EQ(w.how(), run::PreviewEnd::Restart);
    EXPECT_EQ(made, 6);
    EXPECT_TRUE(guard.isActive());

    // Closed in the middle of the run; and a finished run stops Next at its end.
    Held h2;
    h2.ctx.heldPages = 0;
    PreviewWindow w2(h2.out, h2.ctx, "Preview");
    w2.setRunGoingOn();
    h2.ctx.heldPages = 1;
    QTimer::singleShot(0, &w2, [&] { w2.action(kCmdNextPage)->trigger(); });
    ASSERT_TRUE(w2.waitForPage());
    h2.ctx.heldPages = 2;
    w2.setRunFinished();
    EXPECT_EQ(w2.currentPage(), 0);
    w2.showPage(1);
    EXPECT_FALSE(w2.action(kCmdNextPage)->isEnabled());
    EXPECT_FALSE(w2.action(kCmdLastPage)->isEnabled());
    QTimer::singleShot(0, &w2, [&] { w2.action(kCmdClosePreview)->trigger(); });
    EXPECT_EQ(w2.exec(), run::PreviewEnd::Closed);
}

}  // namespace
}  // namespace kz
