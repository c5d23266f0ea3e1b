// A viewer file made by the export driver (measuring with the machine's
// fonts) and played by the reader into the page driver: the PDF it writes
// has the report's pages and texts, as pdftotext and pdfinfo read them.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "drivers/writers/viewer_file.h"
#include "export/page_export.h"
#include "platform/dynlib/dynlib.h"
#include "run/output/driver_page_output.h"
#include "tests/run_pass/run_fixture.h"
#include "tests/support/test_support.h"

namespace kz {
namespace {

using run::test::num;
using run::test::str;

// Members are destroyed in reverse order, so the module made from the library's exported table
// goes before the library itself.
struct Module {
    dynlib::Library library;
    drivers::DriverModule module;
};

// Gives nullopt both when the library does not open and when its table yields no page driver, so
// callers must test the result before using it.
std::optional<Module> load(const std::string& name) {
    auto lib = dynlib::Library::openByName(name + ".so");
    if (!lib) return std::nullopt;
    auto module = drivers::DriverModule::fromExport(lib->function<KzDriverTableFn>("kzDriverTable"), kKzPageDriver);
    if (!module) return std::nullopt;
    return Module{std::move(*lib), *module};
}

// The exit status is not passed on and a failed popen gives an empty string; the callers append
// 2>&1 so that a tool's own error message lands in the text they check.
std::string capture(const std::string& cmd) {
    std::string out;
    if (FILE* p = popen(cmd.c_str(), "r")) {
        char buf[4096];
        std::size_t n;
        while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
        pclose(p);
    }
    return out;
}

// The fields are member initialisers, so they exist before the constructor body places them. The
// box spans 0 to 220 on the record line, around both the name (0 to 119) and the amount (130 to
// 209).
struct PriceList : run::test::RunFixture {
    int name = textField("NAME", 12);
    int amount = numberField("AMOUNT", 8, 2);
    PriceList() {
        text(line(5), 0, "Price list");
        const int rec = line(60);
        place(rec, name, 0, 119);
        place(rec, amount, 130, 209);
        graphic(run::ObjectKind::Box, rec, rec, 0, 220);
        text(line(110), 0, "End of list");
    }
};

TEST(ViewerFilePdf, PlayedIntoThePageDriver) {
    auto viewx = load("kzviewx");
    auto pd = load("kzpd");
    ASSERT_TRUE(viewx && pd);
    test::TempDir dir;
    {
        PriceList r;
        r.layout.finish();
        std::vector<run::RowsRecordSource::Row> rows;
        // Each row follows the order of the field list given to the source, name then amount: the
        // last is "Item 29" with 29.25.
        for (int i = 0; i < 30; ++i) rows.push_back({str("Item " + std::to_string(i)), num(i + 0.25)});
        run::RowsRecordSource source({r.name, r.amount}, rows);
        PageExportSettings s;
        s.exportType = 9;
        s.target = dir / "list.pdi";
        s.driverName = "kzviewx";
        // 4320 units at 720 to the inch, a six-inch page, short enough that the thirty records
        // need more than one.
        s.pageLength = 1440 * 3;
        s.leftMargin = 50;
        struct : run::RunHost {
        } host;
        ASSERT_TRUE(runPageExport(viewx->module, s, r.layout, r.fields, source, r.settings, host).done);
    }
    exportw::ViewerFileReader reader(dir / "list.pdi");
    ASSERT_EQ(reader.error(), exportw::ViewerFileError::None);
    const auto& h = reader.header();

    const std::string pdf = (dir / "list.pdf").string();
    KzPageContext ctx{};
    ctx.size = sizeof ctx;
    // Points into the reader's header, so the reader must outlive every use of ctx.
    ctx.fonts = h.faces.data();
    ctx.fontCount = static_cast<int>(h.faces.size());
    // Zero, left by the initialiser, would be the index of the first face; -1 is none.
    ctx.courierFont = ctx.courierNewFont = -1;
    ctx.deviceDpiX = ctx.deviceDpiY = 1200;
    // 10200 dots, 8.5 inches at 1200 to the inch.
    ctx.physicalWidth = 8 * 1200 + 600;
    ctx.physicalHeight = h.pageLength * 1200 / 720;
    ctx.pageLength = h.pageLength;
    // A margin of 50 becomes 600 dots, half an inch.
    ctx.leftMarginDevice = h.leftMargin * 12;
    ctx.outputName = pdf.c_str();
    {
        run::DriverPageOutput out(pd->module, ctx);
        KzJobStart job{};
        ASSERT_TRUE(out.startJob(job));
        ASSERT_EQ(reader.replay(out), exportw::ViewerFileError::None);
        out.endOutput(0);
    }
    // Runs after the output's scope has closed and while pd still holds the driver's library,
    // whose function this may be.
    if (ctx.driverState && ctx.freeDriverState) ctx.freeDriverState(ctx.driverState);

    const std::string info = capture("pdfinfo '" + pdf + "' 2>&1");
    const std::size_t at = info.find("Pages:");
    ASSERT_NE(at, std::string::npos) << info;
    // Skips the six characters of "Pages:"; atoi passes over the blanks that follow.
    EXPECT_EQ(std::atoi(info.c_str() + at + 6), h.pages) << info;
    EXPECT_GT(h.pages, 1);
    const std::string text = capture("pdftotext -layout '" + pdf + "' - 2>&1");
    // The first and last records with the title and closing line show that the replay ran from
    // start to end.
    for (const char* want : {"Price list", "Item 0", "0.25", "Item 29", "29.25", "End of list"})
        EXPECT_NE(text.find(want), std::string::npos) << want << "\n" << text;
}

}  // namespace
}  // namespace kz
