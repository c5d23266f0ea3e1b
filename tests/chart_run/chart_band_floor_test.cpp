// A chart taller than the one line of the group footer it stands on, run
// by kzdrun to a PDF: the footer ends below the chart, so the next group's
// lines print under it, never over it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "chart/chart_record.h"
#include "chart/report_chart_services.h"
#include "document/kz_doc.h"
#include "document/report_script.h"
#include "model/composite.h"
#include "run/pass/run_from_document.h"
#include "tests/document/saved_instant_report.h"
#include "tests/support/test_support.h"

namespace kz::test {
namespace {

namespace fs = std::filesystem;

// Both tests write a report script into a temporary folder, add one chart to the report by hand,
// save it, let kzdrun print it to a PDF in a child process, and measure the words that pdftotext
// finds there. The chart is placed inside the callback of saveNewReport, because its band line and
// frame come from a run layout that exists only once the script is read and its placements are in
// the document. Its height leaves the callback as chartPoints, turned from screen pixels into the
// points of the PDF, and decides how far down each page must stay clear.
std::string program(const char* name) { return (fs::path(buildFolder()) / "bin" / name).string(); }

// The sample's orders by city; the city footer is the one line the chart
// stands on.
const char* const kDefinition =
    "[Report]\nMasterTable=orders.dbf\nReportName=Cities\n\n[PageFormat]\nTopMargin=0.5\nBottomMargin=0.5\n\n"
    "[GroupHeader1]\nCharField=CITY,T,0.3,0,B\n\n[Record]\nCharField=CUSTOMER,F,0.3\nNumField=QTY,F,3.0\n\n"
    "[GroupFooter1]\nTextField=\"Chart\",F,0.3\n\n[Sort]\nSortField1=CITY\nGroupField1=CITY\n";

// Gives the field's index in model.fields, the number AddSeries takes. Entries that are duplicates
// of another field are passed over, so a repeated name gives its original. Without a match the
// result is -1, which callers must rule out before using it.
int fieldNamed(const CKzComposite& model, const char* name) {
    for (std::size_t i = 0; i < model.fields.size(); ++i)
        if (model.fields[i]->name == name && !model.fields[i]->isDuplicate()) return static_cast<int>(i);
    return -1;
}

// One printed word with its place in points. The top and bottom grow downwards from the page's
// upper edge, so a larger top means lower on the paper. Pages count from 1.
struct WordAt {
    int page = 0;
    double left = 0, top = 0, bottom = 0;
    std::string text;
};

// Reads the bounding box output of pdftotext line by line, relying on each word element having a
// line of its own. A page element only raises the page counter, which the words after it take
// over.
std::vector<WordAt> pdfWords(const fs::path& pdf) {
    std::vector<WordAt> out;
    std::istringstream in(commandOutput("pdftotext -bbox '" + pdf.string() + "' -"));
    int page = 0;
    for (std::string line; std::getline(in, line);) {
        if (line.find("<page ") != std::string::npos) ++page;
        const auto word = line.find("<word ");
        if (word == std::string::npos) continue;
        WordAt w;
        w.page = page;
        // Each search lands on the attribute's name, and the 6 skips its four letters, the equals
        // sign and the opening quote, so that sscanf starts at the first digit.
        std::sscanf(line.c_str() + line.find("xMin=\"") + 6, "%lf", &w.left);
        std::sscanf(line.c_str() + line.find("yMin=\"") + 6, "%lf", &w.top);
        std::sscanf(line.c_str() + line.find("yMax=\"") + 6, "%lf", &w.bottom);
        // The text runs from the end of the opening tag to the start of the closing one.
        // Characters the HTML output escapes, such as an ampersand, stay escaped here.
        const auto from = line.find('>', word) + 1;
        w.text = line.substr(from, line.find('<', from) - from);
        out.push_back(w);
    }
    return out;
}

TEST(ChartBandFloor, AChartTallerThanItsFooterLinePushesTheNextGroupDown) {
    TempDir dir;
    fs::copy_file(sourceFolder() / "samples" / "orders.dbf", dir / "orders.dbf");
    writeFile(dir / "cities.spt", kDefinition);
    double chartPoints = 0;
    // An ASSERT that fails in this callback leaves only the callback, not the test. That is why
    // the test asks HasFatalFailure right after the call.
    doctest::saveNewReport(dir / "orders.dbf", dir / "cities.kzd", [&](CKzDoc& doc, CKzComposite& model) {
        doc.paths.set(kPathMasterTable, (dir / "orders.dbf").string());
        doc::ModelScriptHost host(doc, model);
        doc::ScriptResult result;
        ASSERT_EQ(doc::ReadReportScript(doc, dir / "cities.spt", host, &result), Outcome::Done);
        for (doc::FieldPlacement p : result.placements) {
            // Placements without a model field have nothing to refer to and are left out.
            if (p.field < 0) continue;
            // The left edge is in tenths of an inch and the column in characters; adding 5 before
            // the division rounds to the nearest column. For 0.3 inch at 12 characters an inch, (3
            // * 12 + 5) / 10 gives column 4.
            p.column = (p.left * doc.CharsPerInch() + 5) / 10;
            doc.fieldPlacements.push_back(p);
        }
        doc.UpdateLastBandLine();
        doc.reportOpen = true;

        // The layout is worked out from the document, so this has to follow the placements above.
        run::RunLayout layout;
        run::RunFields fields;
        std::string error;
        ASSERT_TRUE(run::buildRunLayout(doc, model, layout, fields, &error)) << error;
        // Keeps the last line of band 70, the group footer. It stays -1 when the layout has none,
        // and the assertion below then stops before the value is used as an index.
        int footer = -1;
        for (int i = 0; i <= layout.lastLine; ++i)
            if (layout.lines[static_cast<std::size_t>(i)].band == 70) footer = i;
        ASSERT_GE(footer, 0);
        // From the top of the footer's line, an inch and a half down.
        const run::RunLine& line = layout.lines[static_cast<std::size_t>(footer)];
        chart::ChartEntry e;
        e.flags = chart::kStoredChartFlags;
        // The record holds the line in eight bits, so a layout index above 255 would not survive
        // the cast.
        e.bandLine = static_cast<std::uint8_t>(footer);
        e.frame.left = 200;
        e.frame.right = 500;
        e.frame.top = line.bottom - line.height + 1;
        e.bandOffset = line.bottom - e.frame.top;
        // One and a half inches, with both edges counted. At 96 dots an inch a top of 100 gives a
        // bottom of 243 and a height of 144 pixels, which is 108 points in the PDF.
        e.frame.bottom = e.frame.top + layout.screenDpiY * 3 / 2 - 1;
        e.height = e.frame.bottom - e.frame.top + 1;
        chartPoints = 72.0 * e.height / layout.screenDpiY;
        chart::CKzChart& c = *e.chart;
        c.chartType = chart::kGraphBar;
        c.chartStyle = 1;
        c.palette = 5;
        c.labelPoints = 0;
        chart::ReportChartServices services(model, &layout);
        const int customer = fieldNamed(model, "CUSTOMER"), qty = fieldNamed(model, "QTY");
        ASSERT_TRUE(customer >= 0 && qty >= 0);
        ASSERT_TRUE(c.AddSeries(services, customer, qty, customer, 1, -1, -1, -1, 1));
        // The document takes the encoded record, not the entry, so every setting of e and its
        // chart has to be made before this line.
        doc.charts.push_back({chart::writeChartRecord(e)});
    });
    ASSERT_FALSE(HasFatalFailure());

    // The paths are absolute because kzdrun is started in another working directory than the
    // test's own.
    writeFile(dir / "keys.txt", "RI_REPORT=" + (dir / "cities.kzd").string() +
                                    "\nRI_PRINTER=0\nRI_WPTR=K&Z PDF Export\nRI_OUTFILE=" +
                                    (dir / "cities.pdf").string() + "\nRI_DISPERR=N\n");
    // Qt expects the runtime directory to be open to its owner alone and warns otherwise;
    // owner_all sets exactly those rights.
    fs::create_directories(dir / "run");
    fs::permissions(dir / "run", fs::perms::owner_all);
    // The offscreen platform lets the program run without a display, and a configuration folder of
    // its own keeps the user's settings out of the result.
    const std::string env = "QT_QPA_PLATFORM=offscreen XDG_CONFIG_HOME='" + (dir / "config").string() +
                            "' XDG_RUNTIME_DIR='" + (dir / "run").string() + "' ";
    // Both output streams go to log.txt, which is shown when the run fails. A cd that fails also
    // makes the command fail, since the parts are joined by &&.
    ASSERT_EQ(
        std::system(
            ("cd '" + dir.path().string() + "' && " + env + program("kzdrun") + " keys.txt > log.txt 2>&1").c_str()),
        0)
        << readFile(dir / "log.txt");

    // Below each "Chart", nothing prints on its page until the chart ends
    // (the chart's own texts stand from two inches right of it).
    const std::vector<WordAt> words = pdfWords(dir / "cities.pdf");
    // Counted because the loop below finds no fault in a PDF without any "Chart"; the check after
    // it keeps such a run from passing.
    int charts = 0;
    for (const WordAt& chart : words) {
        if (chart.text != "Chart") continue;
        ++charts;
        // The word stands on the footer line whose top is also the chart's top. The 2 points are
        // tolerance: with a top of 100 and a chart of 108 points, words must start at 206 or
        // lower.
        const double floor = chart.top + chartPoints - 2;
        // Only words less than 108 points right of "Chart" count, which leaves out the chart's own
        // labels. Asking for a top below chart.bottom leaves out the footer line itself, "Chart"
        // included.
        for (const WordAt& w : words)
            if (w.page == chart.page && w.left < chart.left + 108 && w.top > chart.bottom && w.top < floor)
                ADD_FAILURE() << "\"" << w.text << "\" at " << w.left << "," << w.top << " on page " << w.page
                              << " prints over the chart at " << chart.left << " from " << chart.top << " to "
                              << floor + 2;
    }
    EXPECT_GE(charts, 3);
}

// Records side by side: a chart on the record line is drawn for every
// record, in that record's column, and the next row prints below it.
TEST(ChartBandFloor, AChartOnTheRecordLineOfRecordsAcrossIsDrawnInEveryColumn) {
    TempDir dir;
    fs::copy_file(sourceFolder() / "samples" / "orders.dbf", dir / "orders.dbf");
    // Three records of 2.5 inches stand side by side after a half-inch margin. The column
    // arithmetic at the end of the test uses these same numbers and must change with them.
    writeFile(dir / "across.spt",
              "[Report]\nMasterTable=orders.dbf\nReportName=Across\n\n[PageFormat]\nTopMargin=0.5\n"
              "BottomMargin=0.5\nLeftMargin=0.5\n\n[RecordFormat]\nRecordsAcross=3\nRecordWidth=2.5\n\n"
              "[Record]\nCharField=CUSTOMER,F,0\nNumField=QTY,F,2.0\n");
    double chartPoints = 0;
    doctest::saveNewReport(dir / "orders.dbf", dir / "across.kzd", [&](CKzDoc& doc, CKzComposite& model) {
        doc.paths.set(kPathMasterTable, (dir / "orders.dbf").string());
        doc::ModelScriptHost host(doc, model);
        doc::ScriptResult result;
        ASSERT_EQ(doc::ReadReportScript(doc, dir / "across.spt", host, &result), Outcome::Done);
        for (doc::FieldPlacement p : result.placements) {
            if (p.field < 0) continue;
            p.column = (p.left * doc.CharsPerInch() + 5) / 10;
            doc.fieldPlacements.push_back(p);
        }
        doc.UpdateLastBandLine();
        doc.reportOpen = true;

        run::RunLayout layout;
        run::RunFields fields;
        std::string error;
        ASSERT_TRUE(run::buildRunLayout(doc, model, layout, fields, &error)) << error;
        // Band 60 is the record line, and the last such line is taken.
        int record = -1;
        for (int i = 0; i <= layout.lastLine; ++i)
            if (layout.lines[static_cast<std::size_t>(i)].band == 60) record = i;
        ASSERT_GE(record, 0);
        // From the top of the record's line, an inch down and two inches wide.
        const run::RunLine& line = layout.lines[static_cast<std::size_t>(record)];
        chart::ChartEntry e;
        e.flags = chart::kStoredChartFlags;
        e.bandLine = static_cast<std::uint8_t>(record);
        e.frame.left = 0;
        // Two inches wide, so the chart stays inside its record's 2.5 inches. At 96 dots an inch
        // the frame runs from 0 to 191.
        e.frame.right = layout.screenDpiY * 2 - 1;
        e.frame.top = line.bottom - line.height + 1;
        e.bandOffset = line.bottom - e.frame.top;
        // Exactly one inch high with both edges counted, so chartPoints comes to 72 whatever the
        // screen resolution.
        e.frame.bottom = e.frame.top + layout.screenDpiY - 1;
        e.height = e.frame.bottom - e.frame.top + 1;
        chartPoints = 72.0 * e.height / layout.screenDpiY;
        chart::CKzChart& c = *e.chart;
        c.chartType = chart::kGraphBar;
        c.chartStyle = 1;
        c.palette = 5;
        c.labelPoints = 0;
        // The title marks the charts in the PDF: the checks below find each one by this word, so
        // no other text in the report may be "Qty".
        c.chartTitle = "Qty";
        chart::ReportChartServices services(model, &layout);
        const int customer = fieldNamed(model, "CUSTOMER"), qty = fieldNamed(model, "QTY");
        ASSERT_TRUE(customer >= 0 && qty >= 0);
        ASSERT_TRUE(c.AddSeries(services, customer, qty, customer, 1, -1, -1, -1, 1));
        doc.charts.push_back({chart::writeChartRecord(e)});
    });
    ASSERT_FALSE(HasFatalFailure());

    writeFile(dir / "keys.txt", "RI_REPORT=" + (dir / "across.kzd").string() +
                                    "\nRI_PRINTER=0\nRI_WPTR=K&Z PDF Export\nRI_OUTFILE=" +
                                    (dir / "across.pdf").string() + "\nRI_DISPERR=N\n");
    fs::create_directories(dir / "run");
    fs::permissions(dir / "run", fs::perms::owner_all);
    const std::string env = "QT_QPA_PLATFORM=offscreen XDG_CONFIG_HOME='" + (dir / "config").string() +
                            "' XDG_RUNTIME_DIR='" + (dir / "run").string() + "' ";
    ASSERT_EQ(
        std::system(
            ("cd '" + dir.path().string() + "' && " + env + program("kzdrun") + " keys.txt > log.txt 2>&1").c_str()),
        0)
        << readFile(dir / "log.txt") << readFile(dir / "kzdrun.out");

    // Every record's chart, by its title.
    const std::vector<WordAt> words = pdfWords(dir / "across.pdf");
    // One title stands for one chart, so the expected twelve are four full rows of three.
    std::vector<WordAt> titles;
    for (const WordAt& w : words)
        if (w.text == "Qty") titles.push_back(w);
    EXPECT_EQ(titles.size(), 12U);
    // Columns start at the half-inch margin, 2.5 inches (180 points) apart.
    const auto columnOf = [](const WordAt& w) { return static_cast<int>(std::floor((w.left - 36) / 180)); };
    // The distinct columns that hold a title. Lefts of 40, 220 and 400 points fall in columns 0, 1
    // and 2; floor sends a word left of the margin to -1 instead of adding it to column 0.
    std::vector<int> columns;
    for (const WordAt& t : titles)
        if (std::find(columns.begin(), columns.end(), columnOf(t)) == columns.end()) columns.push_back(columnOf(t));
    EXPECT_EQ(columns.size(), 3U) << "the charts stand in every column";
    // Each chart shows its own record: every word of the names printed
    // (tall) is a category label of a chart (small) too.
    for (const WordAt& w : words)
        if (w.bottom - w.top > 8 && !std::isdigit(static_cast<unsigned char>(w.text[0])) && std::none_of(words.begin(), words.end(), [&](const WordAt& c) {
                // Height tells the two kinds of text apart: the printed names are taller than 8
                // points and chart labels are not, so a name can't match itself. The label must
                // equal the whole word, and words starting with a digit, such as quantities, were
                // passed over already.
                return c.bottom - c.top <= 8 && c.text == w.text;
            }))
            ADD_FAILURE() << "no chart shows \"" << w.text << "\"";
    // The next row's names (the tall words: the chart's own texts are small)
    // print below the chart of their column, never over it.
    for (const WordAt& t : titles)
        for (const WordAt& w : words)
            if (w.page == t.page && columnOf(w) == columnOf(t) && w.bottom - w.top > 8 && w.top > t.bottom &&
                w.top < t.top + chartPoints - 4)
                ADD_FAILURE() << "\"" << w.text << "\" at " << w.left << "," << w.top << " prints over the chart at "
                              << t.left << "," << t.top;
}

}  // namespace
}  // namespace kz::test
