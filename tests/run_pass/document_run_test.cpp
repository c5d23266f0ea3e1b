// A report saved by the document, opened again from its file and run over
// its table: the run's layout and fields come from what the document read,
// its records from the record model.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "document/kz_doc.h"
#include "model/composite.h"
#include "model/field_entry.h"
#include "platform/dialogs/message_sink.h"
#include "run/output/recording_output.h"
#include "run/pass/report_record_set.h"
#include "run/pass/report_run.h"
#include "run/pass/run_from_document.h"
#include "document/report_script.h"
#include "tests/xbase/dbf_builder.h"
#include "expr/run/work_area.h"
#include "tests/document/doc_test_support.h"
#include "tests/support/test_support.h"
#include "xbase/xbase_tables.h"

namespace kz::run::test {
namespace {

using kz::doctest::cityTable;

// The text of every composed line the run sent, one a line.
std::string cellsOf(const RecordingOutput& out) {
    std::string text;
    for (const std::string& l : out.log())
        if (l.rfind("14 ", 0) == 0) text += l + "\n";
    return text;
}

TEST(DocumentRun, SavedReportRunsOverItsTable) {
    kz::test::TempDir dir;
    kz::MessageHandler old = kz::setMessageHandler([](int, std::string_view) { return kz::kIdOk; });
    kz::test::writeFile(dir / "CITY.DBF", cityTable());
    std::string table = (dir / "CITY.DBF").string();
    {
        kz::CKzComposite model;
        kz::XbaseTables::attach(model);
        CKzDoc doc;
        doc.SetRecordModel(&model, nullptr);
        doc.NewEmptyReport();
        int slot = -1;
        ASSERT_EQ(model.source().openTable(table, slot, true, nullptr), kz::EngineError::Ok);
        ASSERT_EQ(doc.BuildInstantReport(), kz::Outcome::Done);
        ASSERT_EQ(doc.SaveReportFile(dir / "city.kzd"), kz::Outcome::Done);
    }

    kz::CKzComposite model;
    kz::XbaseTables::attach(model);
    CKzDoc doc;
    doc.SetRecordModel(&model, nullptr);
    ASSERT_EQ(doc.OpenReportFile(dir / "city.kzd"), kz::Outcome::Done);
    RunLayout layout;
    RunFields fields;
    std::string error;
    ASSERT_TRUE(buildRunLayout(doc, model, layout, fields, &error)) << error;
    ASSERT_EQ(fields.count(), static_cast<int>(model.fields.size()));
    int amount = -1, total = -1;
    for (int i = 0; i < fields.count(); ++i) {
        if (fields.at(i).name == "AMOUNT") amount = i;
        if (fields.at(i).isTotal) total = i;
    }
    ASSERT_GE(amount, 0);
    ASSERT_GE(total, 0);
    EXPECT_EQ(fields.at(total).total.source, amount);
    EXPECT_EQ(fields.at(total).total.kind, TotalKind::Sum);
    EXPECT_GT(layout.lines[static_cast<std::size_t>(FindBandLine(layout, kRecord))].height, 0);

    // Run over the record model that read the report.
    kz::expr::exprState(model);
    DocumentRun prepared;
    ASSERT_TRUE(prepareDocumentRun(doc, model, prepared, &error)) << error;
    RecordingOutput out(7920);
    struct Host : RunHost {
    } host;
    ReportRun run(prepared.layout, prepared.fields, *prepared.source, out, prepared.settings, host);
    ASSERT_EQ(run.RunReport(), kRunning);
    out.endOutput(kRunning);
    EXPECT_TRUE(out.breaches().empty());
    const std::string cells = cellsOf(out);
    // The records in order, the deleted one left out, the grand total of the rest.
    const auto oslo = cells.find("Oslo"), rome = cells.find("Rome"), sum = cells.find("17.75");
    EXPECT_NE(oslo, std::string::npos) << out.logText();
    EXPECT_NE(rome, std::string::npos);
    EXPECT_LT(oslo, rome);
    EXPECT_EQ(cells.find("Lima"), std::string::npos);
    EXPECT_NE(sum, std::string::npos);
    EXPECT_GT(sum, rome);
    kz::setMessageHandler(old);
}

// A group that prints repeated values once: its field placed again on the
// record line (a second placement, the first being in the group header)
// prints on the first record of each group only, as the field itself would.
TEST(DocumentRun, ASecondPlacementOfAPrintOnceGroupFieldPrintsOncePerGroup) {
    kz::test::TempDir dir;
    kz::MessageHandler old = kz::setMessageHandler([](int, std::string_view) { return kz::kIdOk; });
    kz::test::DbfBuilder table;
    table.fields = {{"CITY", 'C', 8}, {"QTY", 'N', 4}};
    for (const char* city : {"Oslo", "Oslo", "Oslo", "Rome"}) table.records.push_back(table.record({city, "1"}));
    kz::test::writeFile(dir / "TOWNS.DBF", table.bytes());
    kz::test::writeFile(dir / "towns.spt",
                        "[Report]\nMasterTable=TOWNS.DBF\n\n[GroupHeader1]\nCharField=CITY,T,0,0,B\n\n[Record]\n"
                        "CharField=CITY,F,0.3\nNumField=QTY,F,2.0\n\n[Sort]\nSortField1=CITY\nGroupField1=CITY\n");
    {
        kz::CKzComposite model;
        kz::XbaseTables::attach(model);
        CKzDoc doc;
        doc.SetRecordModel(&model, nullptr);
        doc.NewEmptyReport();
        int slot = -1;
        std::string master = (dir / "TOWNS.DBF").string();
        ASSERT_EQ(model.source().openTable(master, slot, true, nullptr), kz::EngineError::Ok);
        doc.paths.set(kz::kPathMasterTable, master);
        kz::doc::ModelScriptHost host(doc, model);
        kz::doc::ScriptResult result;
        ASSERT_EQ(kz::doc::ReadReportScript(doc, dir / "towns.spt", host, &result), kz::Outcome::Done);
        for (kz::doc::FieldPlacement p : result.placements) {
            if (p.field < 0) continue;
            p.column = (p.left * doc.CharsPerInch() + 5) / 10;
            doc.fieldPlacements.push_back(p);
        }
        doc.UpdateLastBandLine();
        doc.reportOpen = true;
        doc.groups[0].flags1 |= kGroupOnce;
        ASSERT_EQ(doc.SaveReportFile(dir / "towns.kzd"), kz::Outcome::Done);
    }
    kz::CKzComposite model;
    kz::XbaseTables::attach(model);
    CKzDoc doc;
    doc.SetRecordModel(&model, nullptr);
    ASSERT_EQ(doc.OpenReportFile(dir / "towns.kzd"), kz::Outcome::Done);
    ASSERT_EQ(std::count_if(model.fields.begin(), model.fields.end(),
                            [](const auto& f) { return f->name == "CITY" && f->isDuplicate(); }),
              1);
    kz::expr::exprState(model);
    DocumentRun prepared;
    std::string error;
    ASSERT_TRUE(prepareDocumentRun(doc, model, prepared, &error)) << error;
    RecordingOutput out(7920);
    struct Host : RunHost {
    } host;
    ReportRun run(prepared.layout, prepared.fields, *prepared.source, out, prepared.settings, host);
    ASSERT_EQ(run.RunReport(), kRunning);
    out.endOutput(kRunning);
    const std::string cells = cellsOf(out);
    auto count = [&](const std::string& word) {
        int n = 0;
        for (auto at = cells.find(word); at != std::string::npos; at = cells.find(word, at + 1)) ++n;
        return n;
    };
    // Each group's header, then its first record.
    EXPECT_EQ(count("Oslo"), 2) << cells;
    EXPECT_EQ(count("Rome"), 2) << cells;
    kz::setMessageHandler(old);
}

// With the machine's fonts the lines are measured once the records are
// selected and sorted, not before: the fonts are not held while the sort
// holds its memory. The lines are as tall as those fonts make them.
TEST(DocumentRun, LinesAreMeasuredOnceTheRecordsAreReady) {
    kz::test::TempDir dir;
    kz::MessageHandler old = kz::setMessageHandler([](int, std::string_view) { return kz::kIdOk; });
    kz::test::writeFile(dir / "CITY.DBF", cityTable());
    kz::CKzComposite model;
    kz::XbaseTables::attach(model);
    CKzDoc doc;
    doc.SetRecordModel(&model, nullptr);
    doc.NewEmptyReport();
    int slot = -1;
    std::string table = (dir / "CITY.DBF").string();
    ASSERT_EQ(model.source().openTable(table, slot, true, nullptr), kz::EngineError::Ok);
    ASSERT_EQ(doc.BuildInstantReport(), kz::Outcome::Done);
    kz::expr::exprState(model);

    std::vector<std::string> steps;
    struct Records : ReportRecordSet {
        std::vector<std::string>& steps;
        explicit Records(std::vector<std::string>& s) : steps(s) {}
        int prepareRecords(CKzDoc& d, kz::CKzComposite& m, std::string& error) override {
            const int code = ReportRecordSet::prepareRecords(d, m, error);
            steps.emplace_back("records");
            return code;
        }
    } records(steps);
    // Every face the report may name, 40 pixels tall at any size.
    struct Fonts : fonts::FontProvider {
        std::vector<std::string>& steps;
        explicit Fonts(std::vector<std::string>& s) : steps(s) {}
        std::vector<fonts::FontFamily> families() const override {
            steps.emplace_back("fonts");
            std::vector<fonts::FontFamily> out(3);
            out[0].face = "Courier";
            out[1].face = "Courier New";
            out[2].face = "Arial";
            for (auto& f : out) f.drawFamily = f.face;
            return out;
        }
        fonts::FontLineMetrics lineMetrics(const fonts::FontFamily&, std::uint32_t, int) const override {
            return {400, 0, 100};
        }
    } machine(steps);
    DocumentRun prepared;
    std::string error;
    ASSERT_TRUE(
        prepareDocumentRun(doc, model, prepared, &error, &records, nullptr, kz::drivers::noEmbeddedItems(), &machine))
        << error;
    ASSERT_FALSE(steps.empty());
    EXPECT_EQ(steps.front(), "records");
    EXPECT_NE(std::find(steps.begin(), steps.end(), "fonts"), steps.end());
    // 300 above the baseline, 100 below: 400 in 1/720 inch, 53 pixels.
    EXPECT_EQ(prepared.layout.lines[static_cast<std::size_t>(FindBandLine(prepared.layout, kRecord))].height, 53);
    kz::setMessageHandler(old);
}

TEST(DocumentRun, EmptyReportIsRefused) {
    kz::CKzComposite model;
    CKzDoc doc;
    DocumentRun run;
    std::string error;
    EXPECT_FALSE(prepareDocumentRun(doc, model, run, &error));
    EXPECT_NE(error.find("band line"), std::string::npos) << error;
    // The designer still lays the empty table out, to add lines to it.
    RunLayout layout;
    RunFields fields;
    EXPECT_TRUE(buildRunLayout(doc, model, layout, fields));
}

}  // namespace
}  // namespace kz::run::test
