// The "Printing" dialog's texts for each kind of job: the report line, the
// destination (printer on port, a file, an export path and its file name),
// the count labels of record-style exports, and the run's own caption.
#include <gtest/gtest.h>

#include "viewer/printing_progress.h"

namespace kz::viewer {
namespace {

// Checks the texts printingTexts() works out from a PrintingRequest, without opening a dialog. One
// basic print request is copied and altered for each kind of job, so a case shows which setting
// overrides the ones it inherits.
TEST(PrintingTexts, ByKindOfJob) {
    PrintingRequest print;
    print.reportName = "orders";
    print.printerName = "Office";
    print.portName = "ipp://office";
    PrintingTexts t = printingTexts(print);
    EXPECT_EQ(t.caption, "Printing");
    EXPECT_EQ(t.report, "\"orders\"");
    EXPECT_EQ(t.destination, "Office on ipp://office");
    EXPECT_EQ(t.recordsLabel, "Records Processed:");
    EXPECT_TRUE(t.canCancel);

    // The printer and port are still set in this copy, yet toFile wins and the destination is
    // plain "File". An empty report name becomes "Untitled", and a window title replaces the usual
    // caption.
    PrintingRequest unnamed = print;
    unnamed.reportName.clear();
    unnamed.toFile = true;
    unnamed.canCancel = false;
    unnamed.windowTitle = "Nightly run";
    t = printingTexts(unnamed);
    EXPECT_EQ(t.report, "\"Untitled\"");
    EXPECT_EQ(t.destination, "File");
    EXPECT_EQ(t.caption, "Nightly run");
    EXPECT_FALSE(t.canCancel);

    PrintingRequest pattern = print;
    // Run kinds 1 and 2 put a fixed text in place of the quoted report name; kind 1 also empties
    // both count labels.
    pattern.runKind = 1;
    t = printingTexts(pattern);
    EXPECT_EQ(t.report, "Test Pattern");
    EXPECT_EQ(t.recordsLabel, "");
    EXPECT_EQ(t.pageLabel, "");
    pattern.runKind = 2;
    EXPECT_EQ(printingTexts(pattern).report, "Report Specification");

    struct Row {
        int type;
        const char* path;
        const char* shortName;
        const char* records;
        const char* page;
    };
    // The short name is what follows the last backslash, slash or drive colon: "C:ORDERS.DBF"
    // gives "ORDERS.DBF". With "/tmp/" nothing follows, so "File" is shown. Types 0 and 8 count
    // pages, 1 and 6 count exported records.
    const Row rows[] = {
        {0, "C:\\OUT\\ORDERS.TXT", "ORDERS.TXT", "Records Processed:", "Current Page:"},
        {8, "/srv/web/orders.html", "orders.html", "Records Processed:", "Current Page:"},
        {1, "C:ORDERS.DBF", "ORDERS.DBF", "Records Read:", "Records Exported:"},
        {6, "/tmp/", "File", "Records Read:", "Records Exported:"},
    };
    for (const Row& r : rows) {
        PrintingRequest exp = print;
        exp.exportRun = true;
        exp.exportType = r.type;
        exp.exportPath = r.path;
        t = printingTexts(exp);
        EXPECT_EQ(t.caption, "Export") << r.type;
        EXPECT_EQ(t.heading, "Now Exporting") << r.type;
        EXPECT_EQ(t.destination, r.path) << r.type;
        EXPECT_EQ(t.destinationShort, r.shortName) << r.type;
        EXPECT_EQ(t.recordsLabel, r.records) << r.type;
        EXPECT_EQ(t.pageLabel, r.page) << r.type;
    }
}

}  // namespace
}  // namespace kz::viewer
