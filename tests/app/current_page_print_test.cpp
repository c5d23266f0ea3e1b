// Print Current Page: offered only when the report does not print to a
// file, the preview's command prints through the host's printer, and the
// page the preview shows comes out of the page driver's held page record
// as the one page of a printer job (a QPrinter writing PDF, read back by
// poppler).
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <QAction>
#include <QPrinter>
#include <cstdio>

#include "app/current_page_print.h"
#include "app/preview_window.h"
#include "platform/drivers/driver_module.h"
#include "run/output/driver_page_output.h"
#include "run/page_record.h"
#include "tests/app/app_fixture.h"

namespace kz {
namespace {

using test::commandOutput;

TEST(CurrentPagePrint, OfferedUnlessPrintingToAFile) {
    struct Row {
        bool toFile;
        const char* port;
        bool offered;
    };
    // The file port is refused in either case, bare or with a path, while "Fil" falls short of it
    // and still counts as a printer, as does an empty port. The fifth row has a printer's port, so
    // there toFile alone withdraws the offer.
    const Row rows[] = {{false, "ipp://office", true}, {false, "FILE:", false},       {false, "file:/tmp/x", false},
                        {false, "Fil", true},          {true, "ipp://office", false}, {false, "", true}};
    for (const Row& r : rows) EXPECT_EQ(currentPagePrintable(r.toFile, r.port), r.offered) << r.port;
}

// Keeps the page index the context holds at the moment of the call, and reports success without
// drawing anything.
struct PagePrinterSpy : CurrentPagePrinter {
    std::vector<int> pages;
    bool printPage(run::PageOutput&, KzPageContext& ctx) override {
        pages.push_back(ctx.currentPage);
        return true;
    }
};

TEST(CurrentPagePrint, PreviewCommandPrintsTheShownPage) {
    KzPageContext ctx{};
    ctx.size = sizeof ctx;
    // 10200 by 13200 dots at 1200 dpi is a page of 8.5 by 11 inches.
    ctx.physicalWidth = 10200, ctx.physicalHeight = 13200;
    ctx.deviceDpiX = ctx.deviceDpiY = 1200;
    ctx.screenDpiX = ctx.screenDpiY = 96;
    // No driver runs here, so the count is set by hand. Pages count from 0, which makes page 2
    // below the last one.
    ctx.heldPages = 3;
    run::PageOutput out;
    PreviewWindow w(out, ctx, "Preview");
    // The command stays disabled until the window has been given a printer to hand the page to.
    EXPECT_FALSE(w.action(kCmdPrintCurrentPage)->isEnabled());
    PagePrinterSpy spy;
    w.setCurrentPagePrinter(&spy);
    ASSERT_TRUE(w.action(kCmdPrintCurrentPage)->isEnabled());
    w.showPage(2);
    w.action(kCmdPrintCurrentPage)->trigger();
    EXPECT_EQ(spy.pages, std::vector<int>{2});
    EXPECT_EQ(ctx.currentPage, 2);
}

TEST(CurrentPagePrint, HeldPageBecomesTheJobsOnePage) {
    void* handle = ::dlopen((test::moduleDir() / "kzpd.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle, nullptr) << ::dlerror();
    auto module = drivers::DriverModule::fromExport(reinterpret_cast<KzDriverTableFn>(::dlsym(handle, "kzDriverTable")),
                                                    kKzPageDriver);
    ASSERT_TRUE(module);
    // The context only points at this font, so the font has to live as long as the context is in
    // use.
    KzFontFace arial{};
    std::snprintf(arial.face, sizeof arial.face, "Arial");
    arial.flags = 1;
    KzPageContext ctx{};
    ctx.size = sizeof ctx;
    ctx.fonts = &arial;
    ctx.fontCount = 1;
    ctx.courierFont = ctx.courierNewFont = -1;
    ctx.deviceDpiX = ctx.deviceDpiY = 1200;
    ctx.physicalWidth = 10200, ctx.physicalHeight = 13200;
    ctx.pageLength = 7920;
    ctx.outputToPreview = 1;
    ctx.minMemoryKb = 64;
    {
        // The inner block ends the page output before the driver's state is freed at the end of
        // the test.
        run::DriverPageOutput out(*module, ctx);
        KzJobStart job{};
        ASSERT_TRUE(out.startJob(job));
        // A different word on each page lets the text read back from the PDF tell which page was
        // printed.
        for (const char* text : {"Firstpage", "Secondpage", "Thirdpage"}) {
            char buf[128];
            run::LineWriter w(buf, sizeof buf);
            w.font(0, 0, 120);
            w.text(text);
            ASSERT_TRUE(out.startPage(720, true));
            // A line is opened, filled and closed in that order, and the first step that fails
            // skips the rest. The writer's size gives the length of the cell, since the buffer is
            // larger than the record.
            ASSERT_TRUE(out.openLine(200, true) && out.copyCell(std::string_view(buf, w.size())) &&
                        out.closeLine(40, true));
            ASSERT_GT(out.endPage(true), 0);
        }
        out.endOutput(0);
        ASSERT_EQ(ctx.heldPages, 3);

        test::TempDir dir;
        const std::string pdf = (dir / "page.pdf").string();
        {
            // The printer has a block of its own because its end completes the PDF, which the
            // commands below then read.
            QPrinter printer(QPrinter::HighResolution);
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(QString::fromStdString(pdf));
            // Index 1 is the second of the pages 0 to 2, the one holding "Secondpage".
            ctx.currentPage = 1;
            ASSERT_TRUE(printHeldPage(out, ctx, printer));
            ctx.currentPage = 3;  // no such page: nothing is printed
            EXPECT_FALSE(printHeldPage(out, ctx, printer));
        }
        // sed leaves just the number from pdfinfo's Pages line, so one page reads as "1" and a
        // line break.
        EXPECT_EQ(commandOutput("pdfinfo '" + pdf + "' | sed -n 's/^Pages: *//p'"), "1\n");
        const std::string text = commandOutput("pdftotext '" + pdf + "' -");
        EXPECT_NE(text.find("Secondpage"), std::string::npos) << text;
        EXPECT_EQ(text.find("Firstpage"), std::string::npos);
    }
    // The driver may have left no function for freeing its state, so the pointer is tested first.
    if (ctx.freeDriverState) ctx.freeDriverState(ctx.driverState);
}

}  // namespace
}  // namespace kz
