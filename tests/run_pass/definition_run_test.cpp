// A report made from a text report definition, saved, opened again and run:
// every field and text stands where the definition put its left edge, with
// the alignment, width and format the definition gave it.
#include <gtest/gtest.h>

#include "document/kz_doc.h"
#include "document/report_script.h"
#include "expr/run/work_area.h"
#include "model/composite.h"
#include "platform/dialogs/message_sink.h"
#include "run/output/recording_output.h"
#include "run/pass/report_run.h"
#include "run/pass/run_from_document.h"
#include "tests/document/doc_test_support.h"
#include "tests/support/test_support.h"
#include "xbase/xbase_tables.h"

namespace kz::run::test {
namespace {

// CITY C8, AMOUNT N8.2: two records.
std::string cityTable() {
    std::string b = kz::doctest::dbfTable({{"CITY", 'C', 8, 0}, {"AMOUNT", 'N', 8, 2}});
    b.pop_back();
    b[4] = 2;
    b += " Oslo       12.50";
    b += " Rome     1234.25";
    return b + "\x1A";
}

const RunObject* objectOf(const RunLayout& layout, const RunFields& fields, std::string_view name) {
    for (const RunObject& o : layout.objects) {
        if (o.kind == ObjectKind::Text && o.text == name) return &o;
        if (o.kind == ObjectKind::Field && o.field >= 0 && fields.at(o.field).name == name) return &o;
    }
    return nullptr;
}

TEST(DefinitionRun, ObjectsStandWhereTheDefinitionPutThem) {
    kz::test::TempDir dir;
    kz::doctest::MessageRecorder messages;
    kz::test::writeFile(dir / "CITY.DBF", cityTable());
    // Left edges at 1.0, 3.0 and 5.0 inches; AMOUNT right-aligned with four
    // integer digits and two decimals, the comma format; the centred text
    // one tenth after the end of the field before it.
    kz::test::writeFile(dir / "city.spt",
                        "[Report]\n"
                        "MasterTable=CITY.DBF\n"
                        "[PageHeader]\n"
                        "TextField=\"City\",F,1.0\n"
                        "TextField=\"Amount\",F,3.0,2,B\n"
                        "[Record]\n"
                        "CharField=CITY,T,1.0\n"
                        "NumField=AMOUNT,F,3.0,2,,4,2,3\n"
                        "CharField=CITY,F,5.0,2\n"
                        "TextField=\"end\",F,+0.1,1\n");
    const std::int32_t dpi = 96;
    {
        kz::CKzComposite model;
        kz::XbaseTables::attach(model);
        CKzDoc doc;
        doc.SetRecordModel(&model, nullptr);
        doc.NewEmptyReport();
        doc.screenDpiX = dpi;
        int slot = -1;
        std::string table = (dir / "CITY.DBF").string();
        ASSERT_EQ(model.source().openTable(table, slot, true, nullptr), kz::EngineError::Ok);
        doc.paths.set(kz::kPathMasterTable, (dir / "CITY.DBF").string());
        doc.paths.set(kz::kPathWizardScript, (dir / "city.spt").string());
        kz::doc::ModelScriptHost host(doc, model);
        ASSERT_EQ(doc.ReadReportScript(host, nullptr), kz::Outcome::Done)
            << (messages.texts.empty() ? "" : messages.texts.back());
        // The placements are the document's: each field at its anchor column.
        ASSERT_EQ(doc.fieldPlacements.size(), 3u);
        EXPECT_EQ(doc.fieldPlacements[0].column, 10);
        EXPECT_EQ(doc.fieldPlacements[1].column, 30 + 6);  // right edge
        EXPECT_EQ(doc.fieldPlacements[2].column, 50 + 8);
        doc.reportOpen = true;
        ASSERT_EQ(doc.SaveReportFile(dir / "city.kzd"), kz::Outcome::Done);
    }

    kz::CKzComposite model;
    kz::XbaseTables::attach(model);
    CKzDoc doc;
    doc.SetRecordModel(&model, nullptr);
    ASSERT_EQ(doc.OpenReportFile(dir / "city.kzd"), kz::Outcome::Done)
        << (messages.texts.empty() ? "" : messages.texts.back());
    doc.screenDpiX = dpi;
    kz::expr::exprState(model);
    DocumentRun prepared;
    std::string error;
    ASSERT_TRUE(prepareDocumentRun(doc, model, prepared, &error)) << error;
    const RunLayout& layout = prepared.layout;
    const RunFields& fields = prepared.fields;

    // Each object by its anchor: the left edge of a left-aligned one, the
    // right edge of a right-aligned one, the middle of a centred one (the
    // open measures the objects again, keeping the anchor).
    const int column = 10;  // one character at ten to the inch, on the layout's column grid
    auto anchorOf = [](const RunObject& o) {
        return o.alignment == Alignment::Right    ? o.right + 1
               : o.alignment == Alignment::Centre ? (o.left + o.right + 1) / 2
                                                  : o.left;
    };
    struct Case {
        const char* name;
        ObjectKind kind;
        int anchor;  // pixels
        Alignment alignment;
    } const cases[] = {
        // The written inches at the true inch, where they print.
        {"City", ObjectKind::Text, dpi, Alignment::Left},                   // 1.0 inch
        {"Amount", ObjectKind::Text, 3 * dpi + 6 * column, Alignment::Right},  // 3.0 inches + six columns
        {"CITY", ObjectKind::Field, dpi, Alignment::Left},                  //
        {"AMOUNT", ObjectKind::Field, 3 * dpi + 6 * column, Alignment::Right},  // 3.0 inches + six digits
        {"end", ObjectKind::Text, 59 * dpi / 10 + 15, Alignment::Centre},   // 5.9 inches + one and a half columns
    };
    for (const Case& c : cases) {
        const RunObject* o = objectOf(layout, fields, c.name);
        ASSERT_NE(o, nullptr) << c.name;
        EXPECT_EQ(o->kind, c.kind) << c.name;
        EXPECT_EQ(o->alignment, c.alignment) << c.name;
        EXPECT_NEAR(anchorOf(*o), c.anchor, column) << c.name;
    }
    // The copy of CITY: right-aligned, eight columns from five inches (a
    // copy read back keeps its own format).
    int copies = 0;
    for (const RunObject& o : layout.objects) {
        if (o.kind != ObjectKind::Field || o.field < 0) continue;
        const FieldEntry* e = model.GetFieldEntry(o.field);
        if (!e || !e->isDuplicate()) continue;
        ++copies;
        EXPECT_EQ(o.alignment, Alignment::Right);
        EXPECT_NEAR(anchorOf(o), 5 * dpi + 8 * column, column);
    }
    EXPECT_EQ(copies, 1);
    EXPECT_EQ(objectOf(layout, fields, "Amount")->style & 1u, 1u);  // bold

    RecordingOutput out(7920);
    struct Host : RunHost {
    } host;
    ReportRun run(prepared.layout, prepared.fields, *prepared.source, out, prepared.settings, host);
    ASSERT_EQ(run.RunReport(), kRunning);
    out.endOutput(kRunning);
    EXPECT_TRUE(out.breaches().empty());
    std::string cells;
    for (const std::string& l : out.log())
        if (l.rfind("14 ", 0) == 0) cells += l + "\n";
    // The comma format of the definition, four integer digits and two decimals.
    EXPECT_NE(cells.find("1,234.25"), std::string::npos) << cells;
    EXPECT_NE(cells.find("12.50"), std::string::npos);
    EXPECT_NE(cells.find("Oslo"), std::string::npos);
}

// A report grouped on a field it does not print, saved and opened again:
// the group still breaks, and its footer prints once per group.
TEST(DefinitionRun, GroupOnAnUnplacedFieldBreaksAfterReopening) {
    kz::test::TempDir dir;
    kz::doctest::MessageRecorder messages;
    std::string b = kz::doctest::dbfTable({{"CITY", 'C', 8, 0}, {"AMOUNT", 'N', 8, 2}});
    b.pop_back();
    b[4] = 3;
    b += " Rome        1.00";
    b += " Oslo        2.00";
    b += " Rome        3.00";
    kz::test::writeFile(dir / "CITY.DBF", b + "\x1A");
    kz::test::writeFile(dir / "city.spt",
                        "[Report]\n"
                        "MasterTable=CITY.DBF\n"
                        "[Sort]\n"
                        "SortField1=CITY\n"
                        "[Record]\n"
                        "NumField=AMOUNT,F,1.0\n"
                        "[GroupFooter1]\n"
                        "TextField=\"GROUPEND\",F,1.0\n");
    {
        kz::CKzComposite model;
        kz::XbaseTables::attach(model);
        CKzDoc doc;
        doc.SetRecordModel(&model, nullptr);
        doc.NewEmptyReport();
        int slot = -1;
        std::string table = (dir / "CITY.DBF").string();
        ASSERT_EQ(model.source().openTable(table, slot, true, nullptr), kz::EngineError::Ok);
        doc.paths.set(kz::kPathMasterTable, table);
        doc.paths.set(kz::kPathWizardScript, (dir / "city.spt").string());
        kz::doc::ModelScriptHost host(doc, model);
        ASSERT_EQ(doc.ReadReportScript(host, nullptr), kz::Outcome::Done)
            << (messages.texts.empty() ? "" : messages.texts.back());
        doc.UpdateLastBandLine();
        doc.reportOpen = true;
        ASSERT_EQ(doc.SaveReportFile(dir / "city.kzd"), kz::Outcome::Done);
    }

    kz::CKzComposite model;
    kz::XbaseTables::attach(model);
    CKzDoc doc;
    doc.SetRecordModel(&model, nullptr);
    model.host = &doc;  // the run sorts by the report's order
    ASSERT_EQ(doc.OpenReportFile(dir / "city.kzd"), kz::Outcome::Done)
        << (messages.texts.empty() ? "" : messages.texts.back());
    ASSERT_GE(doc.groups[0].field, 0);
    EXPECT_EQ(model.GetFieldEntry(doc.groups[0].field)->name, "CITY");
    EXPECT_EQ(doc.sortFields[0], doc.groups[0].field);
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
    // The cells in print order: the records sorted by CITY, a footer after
    // each city.
    std::string cells;
    for (const std::string& l : out.log())
        if (l.rfind("14 ", 0) == 0) cells += l.substr(l.rfind('}') + 1, l.find(" ->") - l.rfind('}') - 2) + " ";
    EXPECT_EQ(cells, "2.00 GROUPEND 1.00 3.00 GROUPEND ");
}

}  // namespace
}  // namespace kz::run::test
