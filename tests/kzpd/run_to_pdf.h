#pragma once
// A report built in code (the run's test fixture) run over rows by the page
// driver into a letter-size PDF: one inch margins at the top and bottom,
// half an inch at the left, Arial its one font.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "run/output/driver_page_output.h"
#include "tests/kzpd/kzpd_support.h"
#include "tests/run_pass/run_fixture.h"

namespace kz::kzpdtest {

// Runs the fixture's report over the rows into a letter-size PDF; the
// number of pages the run made.
inline int runToPdf(run::test::RunFixture& f, std::vector<int> columns, std::vector<run::test::Row> rows,
                    const std::string& pdf) {
    const KzFontFace arial = [] {
        KzFontFace face{};
        std::snprintf(face.face, sizeof face.face, "%s", "Arial");
        face.flags = 1;
        return face;
    }();
    KzPageContext ctx{};
    ctx.size = sizeof ctx;
    ctx.fonts = &arial;
    ctx.fontCount = 1;
    ctx.courierFont = ctx.courierNewFont = -1;
    ctx.deviceDpiX = ctx.deviceDpiY = 1200;
    ctx.physicalWidth = 8 * 1200 + 600;
    ctx.physicalHeight = 11 * 1200;
    ctx.pageLength = 11 * 720;
    ctx.leftMarginDevice = 600;
    ctx.outputName = pdf.c_str();
    run::DriverPageOutput out(kzpdtest::kzpdModule(), ctx);
    KzJobStart job{};
    EXPECT_TRUE(out.startJob(job));
    f.layout.finish();
    run::test::PagedRowsSource source(std::move(columns), std::move(rows), f.pageField);
    run::ReportRun r(f.layout, f.fields, source, out, f.settings);
    EXPECT_EQ(r.RunReport(), run::kRunning);
    out.endOutput(r.runState());
    if (ctx.freeDriverState) ctx.freeDriverState(ctx.driverState);
    return std::max(kzpdtest::pdfPages(pdf), 0);
}

}  // namespace kz::kzpdtest
