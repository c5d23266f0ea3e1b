// What a page-style export hands its driver before the run, per export
// type, from the report and the export's options.
#include <gtest/gtest.h>

#include "document/kz_doc.h"
#include "export/kz_export.h"
#include "export/page_export_setup.h"

namespace kz {
namespace {

// Brace lists give the values as top, bottom, left, right. The defaulted comparison covers all
// four, so one check compares a whole set.
struct Margins {
    int top = 0, bottom = 0, left = 0, right = 0;
    bool operator==(const Margins&) const = default;
};
// Lets the test framework print both sets by name when a comparison fails.
std::ostream& operator<<(std::ostream& os, const Margins& m) {
    return os << "top " << m.top << " bottom " << m.bottom << " left " << m.left << " right " << m.right;
}

// The defaults describe a plain portrait report in inches, and a case names only what differs.
// Designated initialisers must keep the order of declaration, so a new member has to be placed
// with the existing cases in mind.
struct Case {
    const char* what;
    int type;
    std::uint8_t options = kTextAnsiCharset;
    bool landscape = false;
    bool metric = false;                 // the report measures in tenths of a millimetre
    Margins margins = {50, 60, 75, 40};  // the report's, in its unit
    // A pitch of 0 falls back to the default pitch, and if that is 0 too, to 10.
    int pitch = 12, defaultPitch = 15;
    int acrossWord = 0, labels = 1;  // records across less one; label columns
    // What the driver gets.
    int blank = 0, exportOptions = 0, cpi = 12;
    // Stays zero for the text and viewer types, whatever margins the report has.
    Margins context = {};   // the context's margins, hundredths of an inch
    // 11 inches are 1100 in hundredths, and 7920 in the 1/720 inch used for HTML.
    int pageLength = 1100;  // the start record's (HTML: 1/720 inch, others: hundredths)
    int pageLeft = 75, pageLandscape = 0, recordColumns = 0;
    // What the report holds afterwards.
    Margins report = {50, 60, 75, 40};
};

TEST(PageExportSetup, WhatEachExportTypeIsGiven) {
    // A zero margin is replaced singly, by the program's value of 25, 35, 45 or 55, for rich text
    // and HTML only. Metric margins are converted for the driver: 127 tenths of a millimetre are
    // half an inch, so 50. The replacement is taken in the report's own unit: 55 means 5.5 mm,
    // which is 0.217 inch and reaches the driver as 22, while the report keeps 55.
    const Case cases[] = {
        {.what = "text in the Windows set", .type = 0, .blank = 183, .exportOptions = 1, .pageLeft = 0},
        {.what = "text in the DOS set, a break per band",
         .type = 0,
         .options = 2,
         .blank = 250,
         .exportOptions = 2,
         .pageLeft = 0},
        {.what = "text keeps zero margins",
         .type = 0,
         .margins = {},
         .blank = 183,
         .exportOptions = 1,
         .pageLeft = 0,
         .report = {}},
        {.what = "rich text", .type = 5, .context = {50, 60, 75, 40}},
        {.what = "rich text of zero margins takes the program's",
         .type = 5,
         .margins = {},
         .context = {25, 35, 45, 55},
         .pageLeft = 45,
         .report = {25, 35, 45, 55}},
        {.what = "rich text of one zero margin",
         .type = 5,
         .margins = {50, 0, 75, 40},
         .context = {50, 35, 75, 40},
         .report = {50, 35, 75, 40}},
        {.what = "pitch 0 takes the program's", .type = 5, .pitch = 0, .cpi = 15, .context = {50, 60, 75, 40}},
        {.what = "pitch 0 and no default pitch",
         .type = 5,
         .pitch = 0,
         .defaultPitch = 0,
         .cpi = 10,
         .context = {50, 60, 75, 40}},
        {.what = "HTML", .type = 8, .context = {50, 60, 75, 40}, .pageLength = 7920, .recordColumns = 1},
        {.what = "HTML of a landscape report: its width is the page length",
         .type = 8,
         .landscape = true,
         .context = {50, 60, 75, 40},
         .pageLength = 6120,
         .pageLandscape = 1,
         .recordColumns = 1},
        {.what = "HTML of 4 records across",
         .type = 8,
         .acrossWord = 3,
         .context = {50, 60, 75, 40},
         .pageLength = 7920,
         .recordColumns = 4},
        {.what = "HTML of 2 label columns",
         .type = 8,
         .labels = 2,
         .context = {50, 60, 75, 40},
         .pageLength = 7920,
         .recordColumns = 2},
        {.what = "HTML of a metric report",
         .type = 8,
         .metric = true,
         .margins = {127, 254, 508, 127},
         .context = {50, 100, 200, 50},
         .pageLength = 7920,
         .pageLeft = 200,
         .recordColumns = 1,
         .report = {127, 254, 508, 127}},
        {.what = "HTML of a metric report with a zero margin",
         .type = 8,
         .metric = true,
         .margins = {127, 254, 508, 0},
         .context = {50, 100, 200, 22},
         .pageLength = 7920,
         .pageLeft = 200,
         .recordColumns = 1,
         .report = {127, 254, 508, 55}},
        {.what = "the viewer file", .type = 9, .margins = {}, .pageLeft = 0, .report = {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case needs a fresh document, because preparing the export writes margins and pitch
        // back into it.
        CKzDoc doc;
        CKzExport x{&doc};
        doc.measuringSystem = c.metric ? 0 : 1;
        // Four different values, so a margin filled from the wrong side shows up.
        doc.newReportDefaults.topMargin = 25;
        doc.newReportDefaults.bottomMargin = 35;
        doc.newReportDefaults.leftMargin = 45;
        doc.newReportDefaults.rightMargin = 55;
        doc.newReportDefaults.pitch = c.defaultPitch;
        // The paper size is in tenths of a millimetre even when the report measures in inches.
        // 2794 is 11 inches or 7920/720, and 2159 is 8.5 inches or 6120/720, the page length
        // expected for landscape.
        doc.settings[kRsPageLength] = 2794;  // Letter, tenths of a millimetre
        doc.settings[kRsPageWidth] = 2159;
        doc.settings[kRsLandscape] = c.landscape ? 1 : 0;
        doc.settings[kRsTopMargin] = c.margins.top;
        doc.settings[kRsBottomMargin] = c.margins.bottom;
        doc.settings[kRsLeftMargin] = c.margins.left;
        doc.settings[kRsRightMargin] = c.margins.right;
        doc.settings[kRsRecordsAcrossMinus1] = c.acrossWord;
        doc.settings[kRsColumnsAcross] = c.labels;
        doc.charsPerInch = c.pitch;
        // Called after all the page settings are in and before the export reads the document,
        // since the 1/720 inch margins compared at the end come from the document.
        doc.UpdatePageMeasures();
        x.exportType = static_cast<std::uint8_t>(c.type);
        x.textExportFlags = c.options;

        run::RunSettings rs;
        // Only the cell width is set beforehand; it must come back as the column width of the HTML
        // types.
        rs.cellWidth = 240;
        const PageExportSettings s = pageExportSettings(x, rs);
        const PageExportStart start = pageExportStart(s, s.faces);
        // A reference into start, so it is valid only as long as start lives, here to the end of
        // the loop body.
        const KzPageContext& ctx = start.context;
        EXPECT_EQ(ctx.exportType, c.type);
        // This character is the same for every type, while the blank character below depends on
        // the type and the options.
        EXPECT_EQ(ctx.keptBlank, 183);
        EXPECT_EQ(ctx.blankChar, c.blank);
        EXPECT_EQ(ctx.exportOptions, c.exportOptions);
        EXPECT_EQ(ctx.charsPerInch, c.cpi);
        EXPECT_EQ(doc.charsPerInch, c.cpi);  // a pitch of 0 is not kept
        // The extra parentheses keep the macro from splitting the brace list at its commas.
        EXPECT_EQ((Margins{ctx.topMargin, ctx.bottomMargin, ctx.leftMargin, ctx.rightMargin}), c.context);
        EXPECT_EQ(ctx.recordColumns, c.recordColumns);
        // A width is handed over only together with a number of columns; the other types get 0 for
        // both.
        EXPECT_EQ(ctx.columnWidth, c.recordColumns ? 240 : 0);
        EXPECT_EQ(ctx.landscape, c.landscape ? 1 : 0);
        // The context's length is in 1/720 inch for every type, unlike the start record's, whose
        // unit depends on the type.
        EXPECT_EQ(ctx.pageLength, c.landscape ? 6120 : 7920);
        EXPECT_EQ(ctx.fontCount, 1);
        EXPECT_STREQ(ctx.lineDrawFace, "Darevez-AD");
        EXPECT_STREQ(ctx.defaultFace, c.type == 5 || c.type == 8 ? "Arial" : "");
        EXPECT_EQ(ctx.defaultPointSize, c.type == 5 || c.type == 8 ? 120 : 0);
        EXPECT_EQ(start.page.pageLength, c.pageLength);
        EXPECT_EQ(start.page.leftMargin, c.pageLeft);
        EXPECT_EQ(start.page.landscape, c.pageLandscape);
        // The document itself must now hold the margins that were filled in, in its own unit, and
        // leave the others as they were.
        EXPECT_EQ((Margins{doc.settings[kRsTopMargin], doc.settings[kRsBottomMargin], doc.settings[kRsLeftMargin],
                           doc.settings[kRsRightMargin]}),
                  c.report);
        // The run's top and bottom margins follow the report's, in 1/720 inch.
        EXPECT_EQ(rs.topMargin, doc.topMargin720);
        EXPECT_EQ(rs.bottomMargin, doc.bottomMargin720);
        EXPECT_EQ(rs.copies, 1);
    }
}

}  // namespace
}  // namespace kz
