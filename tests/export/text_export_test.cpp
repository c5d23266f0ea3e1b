// The text export driver module through the page output the run calls:
// the host's descriptor written from the export's start, committed over
// the target at the end.
#include <gtest/gtest.h>

#include "export/export_output.h"
#include "platform/dynlib/dynlib.h"
#include "run/output/driver_page_output.h"
#include "run/page_record.h"
#include "tests/support/test_support.h"

namespace kz {
namespace {

TEST(TextExport, TheDriverWritesTheHostsFile) {
    std::string error;
    auto lib = dynlib::Library::openByName("kztxtx.so", &error);
    ASSERT_TRUE(lib) << error;
    auto module = drivers::DriverModule::fromExport(lib->function<KzDriverTableFn>("kzDriverTable"), kKzPageDriver);
    ASSERT_TRUE(module);

    test::TempDir dir;
    test::writeFile(dir / "r.txt", "old");
    auto out = ExportOutputFile::create(dir / "r.txt");
    ASSERT_TRUE(out);
    KzPageContext ctx{};
    ctx.size = sizeof ctx;
    ctx.outputFd = out->releaseDescriptor();
    ctx.charsPerInch = 10;
    ctx.blankChar = 183;
    ctx.exportOptions = 1;  // the Windows character set, a break after every line
    ctx.exportType = 0;
    run::DriverPageOutput page(*module, ctx);
    EXPECT_EQ(page.charWidth('W', 0, 0, 100), 1);
    EXPECT_EQ(page.widthToUnits(250), 25);
    ASSERT_EQ(page.startExport(KzExportPage{}, "", "kztxtx"), 0);
    ASSERT_TRUE(page.startPage(0, true));
    char buf[64];
    run::LineWriter w(buf, sizeof buf);
    w.text("Total");
    w.position(96);
    w.text("42");
    ASSERT_TRUE(page.openLine(120, true));
    ASSERT_TRUE(page.copyCell(std::string_view(w.data(), w.size())));
    ASSERT_TRUE(page.closeLine(0, true));
    EXPECT_TRUE(page.advance(240, true));
    EXPECT_TRUE(page.bandDone(60, true));
    EXPECT_GE(page.endPage(true), 0);
    page.endOutput(0);
    page.endOutput(0);  // the second does nothing
    if (ctx.driverState && ctx.freeDriverState) ctx.freeDriverState(ctx.driverState);
    EXPECT_EQ(test::readFile(dir / "r.txt"), "old");
    ASSERT_TRUE(out->commit());
    EXPECT_EQ(test::readFile(dir / "r.txt"), "Total     42\r\n\r\n\r\n");
}

}  // namespace
}  // namespace kz
