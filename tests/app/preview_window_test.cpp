// The preview window offscreen over held pages: paging, zoom, the frame
// only when the page is too small to read, and how each command ends it.
#include <gtest/gtest.h>

#include <QAction>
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

}  // namespace
}  // namespace kz
