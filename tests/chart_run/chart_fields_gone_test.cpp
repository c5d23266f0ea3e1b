// A chart names its fields by their numbers in the report file. A chart
// field the layout does not print is kept by the save and found again by
// the read; when the table lost the field, opening the report says the
// chart must be edited (in the designer as a box, in the viewer in its run
// status) and the chart refuses the run.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "app/kz_app.h"
#include "chart/chart_check.h"
#include "chart/chart_record.h"
#include "chart/chart_record_codec.h"
#include "chart/report_chart_services.h"
#include "document/kz_doc.h"
#include "document/report_script.h"
#include "model/composite.h"
#include "model/expression_services.h"
#include "platform/ui/test_hook.h"
#include "run/pass/run_from_document.h"
#include "tests/app/app_fixture.h"
#include "tests/support/test_support.h"
#include "xbase/xbase_tables.h"

namespace kz::test {
namespace {

// The tests write a small sales table, save a report whose chart uses a column the report doesn't
// print, and open that report again under different conditions. The table stays whole, or fields
// are deleted from the open model, or the table is rewritten without AMOUNT before the designer or
// kzdrun opens the report. The steps share sales.dbf and sales.kzd in one folder, so the full
// table must be there while the report is made, and the shorter one may replace it only
// afterwards. Results are read from the stored chart record, the messages shown, or the files a
// run leaves behind.
struct Column {
    std::string name;
    char type;
    int width, decimals;
};

// A dBASE III table of text and number columns.
void writeTable(const std::filesystem::path& path, const std::vector<Column>& columns,
                const std::vector<std::vector<std::string>>& rows) {
    // Starts at 1 for the deletion mark in front of every record. The three sales columns give 1 +
    // 8 + 4 + 8 = 21 bytes.
    int recordSize = 1;
    for (const auto& c : columns) recordSize += c.width;
    // 32 bytes of file header, 32 for each column and one closing byte: 129 for three columns, 97
    // for two.
    const int headerSize = 32 + 32 * static_cast<int>(columns.size()) + 1;
    std::string b(32, '\0');
    b[0] = 3;
    b[1] = 124;
    b[2] = 12;
    b[3] = 14;
    // The record count takes four bytes, lowest first, so two rows are stored as 2, 0, 0, 0. The
    // header and record sizes below follow the same order in two bytes each.
    for (int i = 0; i < 4; ++i) b[4 + i] = static_cast<char>((rows.size() >> (8 * i)) & 0xFF);
    b[8] = static_cast<char>(headerSize & 0xFF);
    b[9] = static_cast<char>(headerSize >> 8);
    b[10] = static_cast<char>(recordSize & 0xFF);
    b[11] = static_cast<char>(recordSize >> 8);
    for (const auto& c : columns) {
        // The descriptor is filled with zeros so that a short name ends in one. Names may have at
        // most 10 characters, since the type follows at byte 11.
        std::string d(32, '\0');
        d.replace(0, c.name.size(), c.name);
        d[11] = c.type;
        d[16] = static_cast<char>(c.width);
        d[17] = static_cast<char>(c.decimals);
        b += d;
    }
    // A carriage return closes the list of columns; a reader of the table stops looking for
    // descriptors here.
    b += '\r';
    for (const auto& row : rows) {
        // A blank in the first byte marks the record as not deleted.
        b += ' ';
        for (std::size_t i = 0; i < columns.size(); ++i) {
            std::string v = row[i];
            const auto w = static_cast<std::size_t>(columns[i].width);
            // Numbers are padded on the left and text on the right, so "3" in a width of 4 gets
            // three blanks before it. A value wider than its column would make the unsigned
            // difference wrap round to a huge length, so the rows must fit their columns.
            if (columns[i].type == 'N')
                v = std::string(w - v.size(), ' ') + v;
            else
                v += std::string(w - v.size(), ' ');
            b += v;
        }
    }
    // The end-of-file mark that dBASE puts after the last record.
    b += '\x1a';
    writeFile(path, b);
}

// The order matters: AMOUNT is last so that writeSales can drop it with pop_back, and UNITS stands
// before it so that deleting UNITS moves AMOUNT up.
const std::vector<Column> kRegionUnitsAmount = {{"REGION", 'C', 8, 0}, {"UNITS", 'N', 4, 0}, {"AMOUNT", 'N', 8, 2}};

// Writes sales.dbf anew, replacing one already there. This is how a test takes a column away
// behind a saved report.
void writeSales(const std::filesystem::path& dir, bool withAmount) {
    std::vector<Column> columns = kRegionUnitsAmount;
    std::vector<std::vector<std::string>> rows = {{"North", "3", "10.50"}, {"South", "1", "4.00"}};
    // Columns and rows have to lose their last item together, because writeTable lays out each row
    // by the column list.
    if (!withAmount) {
        columns.pop_back();
        for (auto& r : rows) r.pop_back();
    }
    writeTable(dir / "sales.dbf", columns, rows);
}

// Returns the first entry of that name as its current index, or -1. Deleting an entry can shift
// the indexes after it, so a result is good only until the next deletion.
int fieldNamed(const CKzComposite& model, const std::string& name) {
    for (std::size_t i = 0; i < model.fields.size(); ++i)
        if (model.fields[i]->name == name) return static_cast<int>(i);
    return -1;
}

// The report prints REGION and UNITS; its summary chart shows AMOUNT by
// REGION (AMOUNT printed nowhere).
void makeReport(const std::filesystem::path& dir) {
    // The second [Summary] line is the one the chart is put on. Its only text is a dot far to the
    // right at 7.5 inches, away from the chart's frame.
    writeFile(dir / "sales.spt",
              "[Report]\nMasterTable=sales.dbf\nReportName=Sales\n\n[Record]\nCharField=REGION,F,0.3\n"
              "NumField=UNITS,F,2.0\n\n[Summary]\nTextField=\"Chart\",F,0.3\n\n[Summary]\nTextField=\".\",F,7.5\n");
    // Declared before the document, which keeps a pointer to it, so that the model is destroyed
    // last.
    CKzComposite model;
    XbaseTables::attach(model);
    CKzDoc doc;
    doc.SetRecordModel(&model, nullptr);
    doc.chartRecords = &chart::chartRecordCodec();
    doc.NewEmptyReport();
    int slot = -1;
    std::string master = (dir / "sales.dbf").string();
    ASSERT_EQ(model.source().openTable(master, slot, true, nullptr), EngineError::Ok);
    doc.paths.set(kPathMasterTable, (dir / "sales.dbf").string());
    doc::ModelScriptHost host(doc, model);
    doc::ScriptResult result;
    ASSERT_EQ(doc::ReadReportScript(doc, dir / "sales.spt", host, &result), Outcome::Done);
    for (doc::FieldPlacement p : result.placements) {
        if (p.field < 0) continue;
        // From tenths of an inch to a character column, with halves rounded up: 7.5 inches at 15
        // characters an inch is 112.5, and (75 * 15 + 5) / 10 gives 113.
        p.column = (p.left * doc.CharsPerInch() + 5) / 10;
        doc.fieldPlacements.push_back(p);
    }
    doc.UpdateLastBandLine();
    doc.reportOpen = true;
    run::RunLayout layout;
    run::RunFields fields;
    std::string error;
    ASSERT_TRUE(run::buildRunLayout(doc, model, layout, fields, &error)) << error;
    // A field of the table the report does not print yet.
    FieldEntry* amount = model.AddFieldEntry();
    // AMOUNT gets a model entry but no placement in the document, which is what makes it a field
    // the report doesn't print. Its type, width and decimals repeat the column in
    // kRegionUnitsAmount and must agree with it.
    ASSERT_NE(amount, nullptr);
    amount->name = "AMOUNT";
    amount->tableSlot = 0;
    amount->fieldFlags = kFfNumeric;
    amount->displayWidth = 8;
    amount->decimals = 2;
    const int region = fieldNamed(model, "REGION");
    ASSERT_GE(region, 0);
    int last = -1;
    for (int i = 0; i <= layout.lastLine; ++i)
        if (layout.lines[static_cast<std::size_t>(i)].band == 110) last = i;
    ASSERT_GE(last, 1);
    const run::RunLine& l = layout.lines[static_cast<std::size_t>(last)];
    chart::ChartEntry e;
    e.flags = chart::kStoredChartFlags;
    e.bandLine = static_cast<std::uint8_t>(last);
    e.frame = {20, l.bottom - l.height + 2, 300, l.bottom - 2};
    e.height = e.frame.bottom - e.frame.top + 1;
    e.chart->chartType = chart::kGraphBar;
    e.chart->chartTitle = "Sales";
    chart::ReportChartServices services(model, &layout);
    ASSERT_TRUE(e.chart->AddSeries(services, region, model.GetFieldIndex(amount), region, 1, -1, -1, -1, 1));
    doc.charts.push_back({chart::writeChartRecord(e)});
    // The save comes last so that the file holds both the chart and the entry for AMOUNT that it
    // refers to.
    ASSERT_EQ(doc.SaveReportFile(dir / "sales.kzd"), Outcome::Done);
}

// The names of the fields the report's one chart shows (label, value).
std::vector<std::string> chartFieldNames(const CKzDoc& doc, const CKzComposite& model) {
    // Stays empty unless there is exactly one chart and its record can be read, so a comparison
    // with two names fails instead of reading a chart that isn't there.
    std::vector<std::string> names;
    chart::ChartEntry e;
    if (doc.charts.size() != 1 || chart::readChartRecord(doc.charts[0].record, e).error != chart::ChartReadError::None)
        return names;
    // Only the first series is looked at, and the record must have one; makeReport adds a single
    // series.
    const chart::ChartList& s = e.chart->series.front();
    for (int f : {s.labelField, s.valueField}) {
        // A negative number, or one without a model entry, becomes "-", which is how the tests see
        // a lost field.
        const FieldEntry* entry = f >= 0 ? model.GetFieldEntry(f) : nullptr;
        names.push_back(entry ? entry->name : "-");
    }
    return names;
}

TEST(ChartFieldsGone, AnUnprintedChartFieldSurvivesSaveAndRead) {
    TempDir dir;
    writeSales(dir.path(), true);
    makeReport(dir.path());
    // A failed ASSERT in makeReport returns from that function only, so without this the test
    // would go on with no saved report.
    if (HasFatalFailure()) return;
    ui::TestHook hook;
    CKzComposite model;
    XbaseTables::attach(model);
    CKzDoc doc;
    doc.SetRecordModel(&model, nullptr);
    doc.chartRecords = &chart::chartRecordCodec();
    ASSERT_EQ(doc.OpenReportFile(dir / "sales.kzd"), Outcome::Done);
    // The text after << is evaluated only when the check fails, and then the list has a first
    // message, so the index is in range.
    EXPECT_TRUE(hook.shown().empty()) << hook.shown()[0].text;
    EXPECT_EQ(chartFieldNames(doc, model), (std::vector<std::string>{"REGION", "AMOUNT"}));
    EXPECT_FALSE(doc.charts[0].needsCorrection);
    doc.CloseReport(true);
}

// A field deleted while the report is open (a relation deleted, a table
// replaced): the chart's field numbers follow the entries that move up, and
// a chart that loses one of its own fields is marked to be edited.
TEST(ChartFieldsGone, AFieldDeletedInTheDesignerRenumbersTheChart) {
    TempDir dir;
    writeSales(dir.path(), true);
    makeReport(dir.path());
    if (HasFatalFailure()) return;
    ui::TestHook hook;
    CKzComposite model;
    XbaseTables::attach(model);
    CKzDoc doc;
    doc.SetRecordModel(&model, nullptr);
    doc.chartRecords = &chart::chartRecordCodec();
    ASSERT_EQ(doc.OpenReportFile(dir / "sales.kzd"), Outcome::Done);
    const int units = fieldNamed(model, "UNITS");
    ASSERT_LT(units, fieldNamed(model, "AMOUNT"));  // AMOUNT moves up
    // If UNITS were number 1 and AMOUNT number 2, AMOUNT would now be 1, and a chart still holding
    // 2 would miss it. The names read back show that the stored number moved along.
    model.DeleteFieldEntry(model.GetFieldEntry(units), 1);
    EXPECT_EQ(chartFieldNames(doc, model), (std::vector<std::string>{"REGION", "AMOUNT"}));
    EXPECT_FALSE(doc.charts[0].needsCorrection);
    // AMOUNT is looked up again because its index changed with the deletion of UNITS.
    model.DeleteFieldEntry(model.GetFieldEntry(fieldNamed(model, "AMOUNT")), 1);
    EXPECT_EQ(chartFieldNames(doc, model), (std::vector<std::string>{"REGION", "-"}));
    EXPECT_TRUE(doc.charts[0].needsCorrection);
    doc.CloseReport(true);
}

// Before a change removes fields, the confirmation says which charts lose
// one: a listed field the chart shows adds the sentence and the chart's
// title; a field no chart shows adds neither.
TEST(ChartFieldsGone, TheDependentsListNamesTheChartThatLosesAField) {
    TempDir dir;
    writeSales(dir.path(), true);
    makeReport(dir.path());
    if (HasFatalFailure()) return;
    ui::TestHook hook;
    CKzComposite model;
    XbaseTables::attach(model);
    CKzDoc doc;
    doc.SetRecordModel(&model, nullptr);
    doc.chartRecords = &chart::chartRecordCodec();
    model.host = &doc;
    ASSERT_EQ(doc.OpenReportFile(dir / "sales.kzd"), Outcome::Done);
    const auto removing = [&](const std::string& name) {
        // Marks of the previous call are cleared first; otherwise AMOUNT would still be marked
        // when UNITS is asked about, and the chart would be named again.
        for (auto& f : model.fields) f->fieldFlags &= ~kFfMarked;
        model.GetFieldEntry(fieldNamed(model, name))->fieldFlags |= kFfMarked | kFfUsed;
        return model.ListFieldDependents("WARNING", nullptr, kNoFunction, false);
    };
    const DependentsList amount = removing("AMOUNT");
    EXPECT_EQ(amount.lines, std::vector<std::string>{"AMOUNT / Data"});
    // The sentence is appended to the heading passed in, after two blanks. For UNITS, which the
    // chart doesn't use, the heading comes back as it was given.
    EXPECT_EQ(amount.heading, "WARNING  The indicated charts will require corrections.");
    EXPECT_EQ(amount.chartTitles, std::vector<std::string>{"Sales"});
    const DependentsList units = removing("UNITS");
    EXPECT_EQ(units.lines, std::vector<std::string>{"UNITS / Data"});
    EXPECT_EQ(units.heading, "WARNING");
    EXPECT_TRUE(units.chartTitles.empty());
    doc.CloseReport(true);
}

TEST(ChartFieldsGone, TheDesignerSaysTheChartMustBeEdited) {
    ProgramFolder folder;
    writeSales(folder.root.path(), true);
    makeReport(folder.root.path());
    if (HasFatalFailure()) return;
    // Rewritten after the report is saved and before the app opens it, so the file still names a
    // column the table no longer has.
    writeSales(folder.root.path(), false);
    ui::TestHook hook;
    setActiveDocument(nullptr);
    CKzApp app({}, folder.binFolder());
    ASSERT_TRUE(app.InitInstance({(folder.root / "sales.kzd").string()}));
    // An ASSERT, since the next lines read the first message and need it to exist.
    ASSERT_EQ(hook.shown().size(), 1u);
    // The first check ties the box to the message function and the chart's title; the second pins
    // the wording itself, which the first would let change unnoticed.
    EXPECT_EQ(hook.shown()[0].text, chart::chartRefusalMessage(chart::ChartCheck::FieldsMissing, "Sales"));
    EXPECT_NE(hook.shown()[0].text.find("Due to database changes, some chart fields are now missing"),
              std::string::npos);
    // The report is open; its chart is kept, marked to be edited, the lost
    // field no longer named.
    ASSERT_TRUE(app.reportOpen);
    CKzDoc& doc = *app.document();
    ASSERT_EQ(doc.charts.size(), 1u);
    EXPECT_TRUE(doc.charts[0].needsCorrection);
    EXPECT_EQ(chartFieldNames(doc, *doc.RecordModel()), (std::vector<std::string>{"REGION", "-"}));
}

TEST(ChartFieldsGone, TheViewerEndsWithTheMessageInItsStatus) {
    TempDir dir;
    writeSales(dir.path(), true);
    makeReport(dir.path());
    if (HasFatalFailure()) return;
    writeSales(dir.path(), false);
    const std::string pdf = (dir / "sales.pdf").string();
    writeFile(dir / "keys.txt", "RI_REPORT=" + (dir / "sales.kzd").string() +
                                    "\nRI_PRINTER=0\nRI_WPTR=K&Z PDF Export\nRI_OUTFILE=" + pdf + "\nRI_DISPERR=N\n");
    std::filesystem::create_directories(dir / "run");
    const std::string env = "QT_QPA_PLATFORM=offscreen XDG_CONFIG_HOME='" + (dir / "config").string() +
                            "' XDG_RUNTIME_DIR='" + (dir / "run").string() + "' ";
    const std::string program = (std::filesystem::path(kz::test::buildFolder()) / "bin" / "kzdrun").string();
    const int status =
        std::system(("cd '" + dir.path().string() + "' && " + env + program + " keys.txt > log.txt 2>&1").c_str());
    // std::system returns a wait status, not the exit code: on Linux an exit code of 1 arrives as
    // 256. WEXITSTATUS means something only once WIFEXITED holds.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_NE(WEXITSTATUS(status), 0);
    EXPECT_FALSE(std::filesystem::exists(pdf));
    std::string statusText;
    // Gathers every regular file the run leaves in the folder, so the status file's name need not
    // be known here. The log is left out because the message has to be in a file, not merely on
    // the console.
    for (const auto& f : std::filesystem::directory_iterator(dir.path()))
        if (f.path().filename() != "keys.txt" && f.path().filename() != "log.txt" && f.is_regular_file())
            statusText += readFile(f.path());
    EXPECT_NE(statusText.find("Due to database changes, some chart fields are now missing"), std::string::npos)
        << statusText << readFile(dir / "log.txt");
}

}  // namespace
}  // namespace kz::test
