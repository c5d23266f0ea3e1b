// The listings of fixture reports compared line by line with stored ones
// (tests/listing/data), and the mutation table: one change to a report
// changes the listing's line that shows it.
#include <gtest/gtest.h>

#include <algorithm>

#include "chart/chart_record.h"
#include "chart/kz_chart.h"
#include "document/repio.h"
#include "export/kz_export.h"
#include "platform/dialogs/dialog_runner.h"
#include "platform/dialogs/message_sink.h"
#include "tests/listing/listing_fixture.h"
#include "tests/support/test_support.h"

namespace kz::listing::test {
namespace {

// Gives each test a folder of its own, a fixed time zone and answered messages, so that a listing
// does not depend on the machine.
class Listing : public ::testing::Test {
protected:
    // The zone is set before tzset reads it, so that the fixture's fixed times fall on the same
    // day and hour everywhere.
    void SetUp() override {
        ::setenv("TZ", "UTC", 1);
        ::tzset();
        // Answers each message with OK so that no test waits for a user. The handler replaced here
        // is kept and put back in TearDown.
        old_ = setMessageHandler([](int, std::string_view) { return kIdOk; });
    }
    void TearDown() override { setMessageHandler(old_); }
    kz::test::TempDir dir;
    MessageHandler old_;
};

void expectSameLines(const std::vector<std::string>& got, const std::vector<std::string>& want) {
    // Going up to the longer length reports lines that are missing or too many, with a mark in
    // place of the absent one.
    const std::size_t n = std::max(got.size(), want.size());
    for (std::size_t i = 0; i < n; ++i) {
        const std::string g = i < got.size() ? got[i] : "<missing>";
        const std::string w = i < want.size() ? want[i] : "<missing>";
        // Stops at the first difference, since one inserted line would make all those after it
        // differ too. Lines are counted from 1, as an editor shows them.
        ASSERT_EQ(g, w) << "line " << i + 1;
    }
}

TEST_F(Listing, TheGroupedOrdersReportListsEverySection) {
    ASSERT_NO_FATAL_FAILURE(makeOrdersReport(dir.path()));
    OpenReport report;
    ASSERT_NO_FATAL_FAILURE(openReport(dir / "orders.kzd", report));
    const auto lines = listingOf(report, dir.path());
    // The fresh lines are passed to golden as well, because it stores them when an update is asked
    // for.
    expectSameLines(lines, golden("orders.txt", lines));
}

TEST_F(Listing, TheLabelReportListsItsValueTypesAndEmbeddedObject) {
    ASSERT_NO_FATAL_FAILURE(makeTypesReport(dir.path()));
    OpenReport report;
    ASSERT_NO_FATAL_FAILURE(openReport(dir / "types.kzd", report));
    const auto lines = listingOf(report, dir.path());
    expectSameLines(lines, golden("types.txt", lines));
}

TEST_F(Listing, TheStudentsReportListsItsRelationsAndQuery) {
    KZ_SKIP_WITHOUT_SHARED_FIXTURES();
    ASSERT_NO_FATAL_FAILURE(makeStudentsReport(dir.path()));
    OpenReport report;
    ASSERT_NO_FATAL_FAILURE(openReport(dir / "students.kzd", report));
    const auto lines = listingOf(report, dir.path());
    expectSameLines(lines, golden("students.txt", lines));
}

// Gives -1 for a band without a line. The mutations use the result as an index, so they may name
// only bands that the orders report has.
int firstLine(const CKzDoc& doc, int band) {
    for (std::size_t i = 0; i < doc.bandLines.size(); ++i)
        if (doc.bandLines[i].band == band) return static_cast<int>(i);
    return -1;
}

// Matches the whole text. A function that returns a reference cannot use ASSERT, so a miss is
// recorded as a failure and the first text is handed back to let the edit finish.
doc::TextObject& textNamed(CKzDoc& doc, const std::string& text) {
    for (doc::TextObject& t : doc.textObjects)
        if (t.text == text) return t;
    ADD_FAILURE() << "no text " << text;
    return doc.textObjects.front();
}

// Charts are stored as written records, so the first one is read into an entry, changed there and
// written back. Changing the entry alone would not reach the document.
void editChart(CKzDoc& doc, const std::function<void(chart::CKzChart&)>& change) {
    chart::ChartEntry e;
    ASSERT_EQ(chart::readChartRecord(doc.charts.at(0).record, e).error, chart::ChartReadError::None);
    change(*e.chart);
    doc.charts[0].record = chart::writeChartRecord(e);
}

// The File Properties dialog answered with a comment typed on two lines:
// its multi-line edit gives the line break as a line feed alone.
class TypedComments : public DialogHost {
public:
    std::string comments;
    // Stays at -1 unless the dialog procedure ends the dialog.
    int result = -1;
    bool hasItem(int) const override { return true; }
    // Only item 1101 has a text; other items read as empty. Since the setters do nothing, what the
    // procedure writes at Init cannot replace the typed comment.
    std::string itemText(int id) const override { return id == 1101 ? comments : std::string(); }
    void setItemText(int, std::string_view) override {}
    bool isChecked(int) const override { return false; }
    void setChecked(int, bool) override {}
    void enableItem(int, bool) override {}
    void showItem(int, bool) override {}
    void setFocusItem(int) override {}
    void setCaption(std::string_view) override {}
    void addListItem(int, std::string_view) override {}
    int currentIndex(int) const override { return -1; }
    void setCurrentIndex(int, int) override {}
    void endDialog(int r) override { result = r; }
};

TEST_F(Listing, ACommentTypedOnTwoLinesContinuesOnItsOwnLineAtTheIndent) {
    // Plays the user without a window: the procedure gets Init, then OK, and whatever it ended the
    // dialog with becomes the dialog's result.
    auto old = setDialogHandler([](std::string_view, const DialogProc& proc, std::intptr_t v) {
        TypedComments host;
        host.comments = "short one\nsecond line";
        proc(host, DialogEvent::Init, 0, v);
        proc(host, DialogEvent::Command, kIdDlgOk, 0);
        return host.result;
    });
    // The edit, and with it the dialog, runs while the report is being made, so the handler is
    // needed only up to the end of this call.
    ASSERT_NO_FATAL_FAILURE(makeOrdersReport(
        dir.path(), [](CKzDoc& d, CKzComposite&) { ASSERT_EQ(d.RepIO()->summary.EditProperties(), Outcome::Done); }));
    setDialogHandler(old);
    OpenReport report;
    ASSERT_NO_FATAL_FAILURE(openReport(dir / "orders.kzd", report));
    const auto lines = listingOf(report, dir.path());
    // Compares whole lines, eight blanks included. A comment listed with its line break still
    // inside one entry would not be found.
    const auto first = std::find(lines.begin(), lines.end(), "        short one");
    ASSERT_NE(first, lines.end());
    // Makes sure that there is a next line before it is read below.
    ASSERT_NE(first + 1, lines.end());
    EXPECT_EQ(first[1], "        second line");
}

// One change to the report, and the line that must show it.
struct Mutation {
    const char* what;
    ReportEdit edit;
    std::string line;
};

TEST_F(Listing, EveryPrintedSettingChangesItsLine) {
    ASSERT_NO_FATAL_FAILURE(makeOrdersReport(dir.path()));
    OpenReport base;
    ASSERT_NO_FATAL_FAILURE(openReport(dir / "orders.kzd", base));
    // The base listing shows its folder as "<dir>", which makes it comparable with listings of
    // reports made in other folders.
    const std::vector<std::string> before = listingOf(base, dir.path());

    // Each entry changes a setting to a value that makeOrdersReport does not give, and states the
    // line as it must then appear. Margins are in hundredths of an inch, so 125 is listed as 1.25.
    // Of the frame's four sides, 0x05 leaves the two listed as TL.
    const Mutation mutations[] = {
        {"copies", [](CKzDoc& d, CKzComposite&) { d.settings[kRsReportCopies] = 3; },
         "          Number of report copies: 3"},
        {"top margin", [](CKzDoc& d, CKzComposite&) { d.settings[kRsTopMargin] = 125; },
         "          Top margin: 1.25 inches"},
        {"orientation", [](CKzDoc& d, CKzComposite&) { d.settings[kRsLandscape] = 1; },
         "          Page orientation: Landscape"},
        {"records", [](CKzDoc& d, CKzComposite&) { d.settings[kRsDeletedSelection] = 2; },
         "          Print which records? All"},
        {"print file",
         [](CKzDoc& d, CKzComposite&) {
             d.settings[kRsOutputKind] = 2;
             // This path lies outside the report's folder, so it is listed in full and not
             // shortened to "<dir>".
             d.Content().page.outputFile = "/reports/orders.prn";
         },
         "          Print to File: /reports/orders.prn"},
        {"text export",
         [](CKzDoc& d, CKzComposite&) {
             // The cast works because saveWith has put a CKzExport in place while the edit runs;
             // any other store would make it throw.
             dynamic_cast<CKzExport&>(d.ExportStore()).textExportFlags = kTextBreakPerBand;
         },
         "            Carriage returns: Once per band"},
        {"data file type",
         [](CKzDoc& d, CKzComposite&) { dynamic_cast<CKzExport&>(d.ExportStore()).dataFileOptions.fileType = 2; },
         "            File Type: Tab Separated Value"},
        {"text", [](CKzDoc& d, CKzComposite&) { textNamed(d, "Orders by city").text = "Orders by town"; },
         "   Title    1  0.00  14 Chr  Orders by town       T Left          1 B    N Black"},
        {"colour", [](CKzDoc& d, CKzComposite&) { textNamed(d, "Grand total").layout.colorInd = 9; },
         "   Summar   6  0.30  11 Chr  Grand total          T Left          1 B    Y Red  "},
        {"box sides", [](CKzDoc& d, CKzComposite&) { d.boxes.at(1).borders = 0x05; },
         "        Box1     1.00      0.25       1    Red    Blue   White  TL       2"},
        // The pen width in pixels prints as the dialog lists it: 6 is the fourth.
        {"box thickness",
         [](CKzDoc& d, CKzComposite&) { d.boxes.at(1).thickStyle = (d.boxes.at(1).thickStyle & 0xF0) | 6; },
         "        Box1     1.00      0.25       4    Red    Blue   White  All      2"},
        {"picture scaling", [](CKzDoc& d, CKzComposite&) { d.pictures.at(0).option = 1; },
         "                                   1.25 In   0.50 In  Crop   "},
        {"chart type",
         [](CKzDoc& d, CKzComposite&) { editChart(d, [](chart::CKzChart& c) { c.chartType = chart::kGraphPie; }); },
         "        Chart1  Pie (Simple,  2D, Grid lines = Horizontal)"},
        {"chart title",
         [](CKzDoc& d, CKzComposite&) { editChart(d, [](chart::CKzChart& c) { c.chartTitle = "Sales"; }); },
         "        Chart Title: Sales"},
        {"condition",
         [](CKzDoc& d, CKzComposite&) { d.bandLines[static_cast<std::size_t>(firstLine(d, 60))].flags |= 0x08; },
         "        Record       4  QTY                   False"},
        {"line height",
         [](CKzDoc& d, CKzComposite&) {
             auto& l = d.bandLines[static_cast<std::size_t>(firstLine(d, 70))];
             // Replaces the fixture's unit 1 and height 120. In unit 2 the height counts
             // hundredths of an inch, so 25 is listed as 0.25.
             l.heightUnit = 2;
             l.fixedHeight = 25;
         },
         "        1GF-CITY     5   0.25 inches"},
        {"sort order", [](CKzDoc& d, CKzComposite&) { d.sortDirections[0] = 0; },
         "     1 CITY                 D 1 CITY                 Always  N   N   N   N"},
        {"group flags", [](CKzDoc& d, CKzComposite&) { d.groups[0].flags1 = 0x04 | 0x02 | 0x20; },
         "     1 CITY                 A 1 CITY                 Once    Y   N   N   Y"},
        // After a long file name the HTML options start a line of their own.
        {"html after a long file name",
         [](CKzDoc& d, CKzComposite&) {
             // The path has 9 + 90 + 11 = 110 characters, long enough to push the options that
             // follow onto a new line.
             dynamic_cast<CKzExport&>(d.ExportStore()).htmlOptions.exportFile =
                 "/reports/" + std::string(90, 'h') + "/orders.htm";
         },
         "          Background Color: 0x00ffffff White"},
        {"currency", [](CKzDoc& d, CKzComposite&) { d.Content().currency = "%s"; }, "        Currency: %s (Prefix)"},
        {"true text", [](CKzDoc& d, CKzComposite&) { d.Content().trueText = "Yes"; }, "        True: Yes"},
    };
    for (const Mutation& m : mutations) {
        SCOPED_TRACE(m.what);
        // Each change gets a folder and a newly made report, so that changes do not add up and a
        // wrong line points to a single setting.
        kz::test::TempDir other;
        ASSERT_NO_FATAL_FAILURE(makeOrdersReport(other.path(), m.edit));
        OpenReport changed;
        ASSERT_NO_FATAL_FAILURE(openReport(other / "orders.kzd", changed));
        const std::vector<std::string> after = listingOf(changed, other.path());
        // Checks first that the change survived saving and opening at all, then looks for the
        // exact line.
        EXPECT_NE(after, before);
        EXPECT_NE(std::find(after.begin(), after.end(), m.line), after.end()) << listingText(after);
        // The expected line must be absent from the base listing, or finding it afterwards would
        // prove nothing.
        EXPECT_EQ(std::find(before.begin(), before.end(), m.line), before.end());
    }
}

}  // namespace
}  // namespace kz::listing::test
