// A report with a look-up relation, a calculation, a group and its totals,
// saved by the document and run again from its file: the record model reads
// the composite records and evaluates the calculation, the run groups,
// totals and prints them.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "document/kz_doc.h"
#include "expr/definitions/field_definition.h"
#include "expr/run/work_area.h"
#include "model/composite.h"
#include "model/field_entry.h"
#include "model/table_slot.h"
#include "platform/dialogs/message_sink.h"
#include "run/output/recording_output.h"
#include "run/pass/report_run.h"
#include "run/pass/run_from_document.h"
#include "run/report_fonts.h"
#include "tests/document/doc_test_support.h"
#include "tests/support/test_support.h"
#include "tests/xbase/ndx_builder.h"
#include "xbase/xbase_tables.h"

namespace kz::run::test {
namespace {

// A table of the given columns and rows (texts as stored, blank-padded).
std::string tableOf(std::initializer_list<kz::doctest::Column> columns, const std::vector<std::string>& rows) {
    std::string b = kz::doctest::dbfTable(columns);
    b.pop_back();
    b[4] = static_cast<char>(rows.size());
    for (const std::string& r : rows) b += " " + r;
    return b + "\x1A";
}

int indexOf(const CKzComposite& model, const char* name) {
    for (std::size_t i = 0; i < model.fields.size(); ++i)
        if (model.fields[i]->name == name && !model.fields[i]->isDuplicate()) return static_cast<int>(i);
    return -1;
}

std::string cellsOf(const RecordingOutput& out) {
    std::string text;
    for (const std::string& l : out.log())
        if (l.rfind("14 ", 0) == 0) text += l + "\n";
    return text;
}

struct ModelRun : ::testing::Test {
    kz::test::TempDir dir;
    kz::MessageHandler old;
    std::vector<std::string> messages;
    void SetUp() override {
        old = kz::setMessageHandler([this](int, std::string_view text) {
            messages.emplace_back(text);
            return kz::kIdOk;
        });
        // Orders in customer order; customer C has no name.
        kz::test::writeFile(dir / "ORDERS.DBF", tableOf({{"CUST", 'C', 2, 0}, {"AMOUNT", 'N', 8, 2}},
                                                        {"A    10.00", "A     5.50", "B     7.25", "C     1.00"}));
        kz::test::writeFile(dir / "CUSTS.DBF",
                            tableOf({{"CODE", 'C', 2, 0}, {"NAME", 'C', 8, 0}}, {"B Betaname", "A Alphanam"}));
        kz::test::writeFile(dir / "CUSTS.NDX", kz::test::buildNdx({{"A", 0, 2}, {"B", 0, 1}}, 2, false, "CODE"));
    }
    void TearDown() override { kz::setMessageHandler(old); }
    // What a customer without a record does to the combination.
    std::uint8_t noMatch = kz::kRelNoMatchBlank;

    // The report: the instant report over ORDERS, the customer's name
    // looked up, AMOUNT*2 beside it, grouped by customer with a group sum.
    void writeReport(const std::function<void(CKzDoc&)>& more = {}) {
        kz::CKzComposite model;
        kz::XbaseTables& tables = kz::XbaseTables::attach(model);
        CKzDoc doc;
        doc.SetRecordModel(&model, nullptr);
        model.host = &doc;
        doc.NewEmptyReport();
        int slot = -1;
        std::string orders = (dir / "ORDERS.DBF").string();
        ASSERT_EQ(model.source().openTable(orders, slot, true, nullptr), kz::EngineError::Ok);
        ASSERT_EQ(doc.BuildInstantReport(), kz::Outcome::Done);
        std::string custs = (dir / "CUSTS.DBF").string();
        int related = -1;
        ASSERT_EQ(tables.mfopen(custs, related, true, "CUSTS"), kz::EngineError::Ok);
        ASSERT_EQ(
            tables.SetTableIndex(0, related, indexOf(model, "CUST"), (dir / "CUSTS.NDX").string(), 0, noMatch, ""),
            kz::EngineError::Ok);
        model.BuildRelationTree();

        kz::expr::FieldDefinitionRequest calc;
        calc.name = "TWICE";
        calc.expression = "AMOUNT*2";
        int affected = 0;
        ASSERT_EQ(kz::expr::prepareFieldDefinition(model, calc, affected), 0);
        kz::expr::applyFieldDefinition(model, calc);

        // A group footer line after the record line, the summary below it.
        for (auto& p : doc.fieldPlacements)
            if (p.line >= 6) ++p.line;
        for (auto& t : doc.textObjects)
            if (t.layout.line >= 6) ++t.layout.line;
        doc.InsertBandLine(6);
        doc.bandLines[6] = {};
        doc.bandLines[6].band = kz::doc::kBandGroupFooter1;
        doc.UpdateLastBandLine();
        doc.groups[0].field = indexOf(model, "CUST");

        auto place = [&](const char* name, int line, int column, int alignment) {
            kz::doc::FieldPlacement p;
            p.field = indexOf(model, name);
            ASSERT_GE(p.field, 0) << name;
            p.line = line;
            p.column = column;
            p.width = model.fields[static_cast<std::size_t>(p.field)]->displayWidth;
            p.alignment = alignment;
            doc.fieldPlacements.push_back(p);
        };
        place("NAME", 5, 30, 0);
        place("TWICE", 5, 50, 2);
        ASSERT_TRUE(doc.AddGrandTotal(indexOf(model, "AMOUNT"), 7));
        kz::FieldEntry* groupSum = model.fields.back().get();
        groupSum->totalLevel = 0;
        doc.fieldPlacements.back().line = 6;
        doc.textObjects.pop_back();  // its rule
        model.BuildEvaluationOrder();
        if (more) more(doc);
        ASSERT_EQ(doc.SaveReportFile(dir / "orders.kzd"), kz::Outcome::Done);
    }
};

// The report file opened by a new document and run into the recording
// output.
struct Opened {
    CKzDoc doc;
    kz::CKzComposite* model = new kz::CKzComposite();
    DocumentRun run;
    RecordingOutput out{7920};
    int recordsPrinted = 0;

    Opened() = default;
    void runFile(const std::filesystem::path& file, const ReportFonts* fonts = nullptr) {
        doc.SetRecordModel(model, [](kz::CKzComposite* m) { delete m; });
        kz::XbaseTables::attach(*model);
        model->host = &doc;
        kz::expr::exprState(*model);
        ASSERT_EQ(doc.OpenReportFile(file), kz::Outcome::Done);
        std::string error;
        ASSERT_TRUE(prepareDocumentRun(doc, *model, run, &error, nullptr, fonts)) << error;
        ReportRun report(run.layout, run.fields, *run.source, out, run.settings);
        ASSERT_EQ(report.RunReport(), kRunning);
        out.endOutput(kRunning);
        EXPECT_TRUE(out.breaches().empty());
        recordsPrinted = report.recordsPrinted();
    }
};

TEST_F(ModelRun, RelationCalculationAndGroupFromTheReportFile) {
    writeReport();
    ASSERT_FALSE(HasFatalFailure());
    Opened opened;
    opened.runFile(dir / "orders.kzd");
    ASSERT_FALSE(HasFatalFailure());
    const std::string cells = cellsOf(opened.out);
    // Each record with its customer's name and its calculation, a group sum
    // after each customer, the grand total last; C has no name.
    const std::vector<std::string> inOrder = {"Alphanam", "20.00", "Alphanam", "11.00", "15.50", "Betaname",
                                              "14.50",    "7.25",  "2.00",     "1.00",  "23.75"};
    std::size_t at = 0;
    for (const std::string& want : inOrder) {
        const std::size_t found = cells.find(want, at);
        ASSERT_NE(found, std::string::npos) << want << " after " << at << "\n" << cells;
        at = found + want.size();
    }
    EXPECT_EQ(opened.recordsPrinted, 4);
    // The page footer's PAGENO() and RECNO() count the run's pages and
    // records; each field starts where its caption ends and continues it.
    EXPECT_NE(cells.find("Page {3 0,0,120}{12 0,0,0}1]"), std::string::npos) << cells;
    EXPECT_NE(cells.find("Records printed: {3 0,0,120}{12 0,0,0}4]"), std::string::npos) << cells;
}

// Opens the report file anew and runs it: the run must stop with the one
// message given. beforeRun, when given, acts on the prepared model first.
void runExpectingOneMessage(const std::filesystem::path& report, const std::string& text,
                            const std::function<void(kz::CKzComposite&)>& beforeRun = {}) {
    struct Host : RunHost {
        std::vector<std::string> texts;
        void message(unsigned, const std::string& said) override { texts.push_back(said); }
    };
    CKzDoc doc;
    kz::CKzComposite* model = new kz::CKzComposite();
    doc.SetRecordModel(model, [](kz::CKzComposite* m) { delete m; });
    kz::XbaseTables::attach(*model);
    model->host = &doc;
    kz::expr::exprState(*model);
    ASSERT_EQ(doc.OpenReportFile(report), kz::Outcome::Done);
    DocumentRun run;
    std::string error;
    ASSERT_TRUE(prepareDocumentRun(doc, *model, run, &error)) << error;
    if (beforeRun) {
        ASSERT_NO_FATAL_FAILURE(beforeRun(*model));
    }
    RecordingOutput out{7920};
    Host host;
    ReportRun runner(run.layout, run.fields, *run.source, out, run.settings, host);
    EXPECT_NE(runner.RunReport(), kRunning);
    ASSERT_EQ(host.texts.size(), 1u);
    EXPECT_EQ(host.texts.front(), text);
}

// A read that fails, at the first record or mid-run, is told in the
// engine's words, naming the table that could not be read or the link that
// found no record, not as a bare error number.
TEST_F(ModelRun, AFailedReadNamesItsTable) {
    // The failing record is the last, or the very first one read.
    struct Case {
        const char* what;
        std::uint8_t noMatch;
        bool first;
        const char* text;
    } const cases[] = {
        {"a customer without a record ends the run", kz::kRelNoMatchTerminate, false,
         "Look-up failure\nLink field: ORDERS->CUST\nRelated file alias: CUSTS\nData: C"},
        {"the first record's customer has no record", kz::kRelNoMatchTerminate, true,
         "Look-up failure\nLink field: ORDERS->CUST\nRelated file alias: CUSTS\nData: C"},
        {"the table ends before its last record", kz::kRelNoMatchBlank, false, "Cannot read ORDERS database"},
        {"the table ends in its first record", kz::kRelNoMatchBlank, true, "Cannot read ORDERS database"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        noMatch = c.noMatch;
        std::vector<std::string> rows = {"A    10.00", "A     5.50", "B     7.25", "C     1.00"};
        if (c.first && c.noMatch == kz::kRelNoMatchTerminate) rows = {"C     1.00", "A    10.00"};
        std::string bytes = tableOf({{"CUST", 'C', 2, 0}, {"AMOUNT", 'N', 8, 2}}, rows);
        // A cut table: two of the four records are there and the third
        // only in part, or the first only in part.
        if (c.noMatch == kz::kRelNoMatchBlank) bytes.resize(bytes.size() - 1 - (c.first ? 4 * 11 - 6 : 11 + 6));
        kz::test::writeFile(dir / "ORDERS.DBF", bytes);
        writeReport();
        ASSERT_FALSE(HasFatalFailure());
        runExpectingOneMessage(dir / "orders.kzd", c.text);
    }
}

// A table closed to keep within the open-file budget that cannot be opened
// again mid-run (it went away) stops the run with the fatal error's words
// and number, as the designer's box has them, not a bare error number.
TEST_F(ModelRun, ATableThatCannotBeOpenedAgainStopsTheRunAsFatal) {
    writeReport();
    ASSERT_FALSE(HasFatalFailure());
    runExpectingOneMessage(dir / "orders.kzd", "Fatal error. Save your report, and exit the program (8)",
                           [&](kz::CKzComposite& model) {
                               // Both table files closed, the customers' gone.
                               ASSERT_EQ(kz::XbaseTables::of(model)->ReleaseFileHandles(2), kz::EngineError::Ok);
                               std::filesystem::remove(dir / "CUSTS.DBF");
                           });
}

// An index of two leaves whose second lies past the file's end (its root,
// the last page, names a page that is not there).
std::string ndxWithLostLeaf(const std::vector<kz::test::NdxKey>& keys) {
    std::string ndx = kz::test::buildNdx(keys, 2, false, "CUST");
    const std::size_t root = static_cast<std::size_t>(static_cast<unsigned char>(ndx[0])) * 512;
    const std::size_t lastChild = root + 4 + static_cast<std::size_t>(static_cast<unsigned char>(ndx[root])) * 12;
    ndx[lastChild] = 99;
    return ndx;
}

// An index page that cannot be read stops the run with the engine's words,
// rather than pass for the end of the records (the master table read in
// index order would end after the first leaf) or for a missing related
// record (the customers' names would print blank).
TEST_F(ModelRun, AnIndexPageThatCannotBeReadStopsTheRun) {
    // 50 keys of 12-byte entries fill a leaf of 42 and part of a second.
    std::vector<kz::test::NdxKey> orders;
    for (std::uint32_t i = 0; i < 50; ++i)
        orders.push_back({std::string(1, static_cast<char>('A' + i % 4)), 0, i % 4 + 1});
    // The customers A and B in the first leaf, C (the third order's) in the lost one.
    std::vector<kz::test::NdxKey> customers;
    for (std::uint32_t i = 0; i < 42; ++i) customers.push_back({i < 21 ? "A" : "B", 0, i < 21 ? 2u : 1u});
    for (std::uint32_t i = 0; i < 8; ++i) customers.push_back({"C" + std::to_string(i), 0, 1});
    const bool masterIndex[] = {true, false};
    for (const bool master : masterIndex) {
        SCOPED_TRACE(master ? "the master table's index" : "the customers' index");
        if (master) {
            kz::test::writeFile(dir / "ORDCUST.NDX", ndxWithLostLeaf(orders));
            writeReport([&](CKzDoc& doc) {
                ASSERT_EQ(doc.RecordModel()->OpenScopeIndex((dir / "ORDCUST.NDX").string(), ""), kz::EngineError::Ok);
            });
        } else {
            writeReport();
            kz::test::writeFile(dir / "CUSTS.NDX", ndxWithLostLeaf(customers));
        }
        ASSERT_FALSE(HasFatalFailure());
        runExpectingOneMessage(dir / "orders.kzd", "Cannot read index file");
    }
}

// An instant report over a table of more than 999 records: the record
// counter and the grand total print whole, not as asterisks.
TEST_F(ModelRun, InstantReportCountsAndTotalsFitTheTable) {
    std::string b = kz::doctest::dbfTable({{"CUST", 'C', 2, 0}, {"AMOUNT", 'N', 8, 2}});
    b.pop_back();
    constexpr int kRecords = 1200;
    b[4] = static_cast<char>(kRecords & 0xFF);
    b[5] = static_cast<char>(kRecords >> 8);
    for (int i = 0; i < kRecords; ++i) b += " A 12345.67";
    kz::test::writeFile(dir / "MANY.DBF", b + "\x1A");
    {
        kz::CKzComposite model;
        kz::XbaseTables::attach(model);
        CKzDoc doc;
        doc.SetRecordModel(&model, nullptr);
        model.host = &doc;
        doc.NewEmptyReport();
        int slot = -1;
        std::string path = (dir / "MANY.DBF").string();
        ASSERT_EQ(model.source().openTable(path, slot, true, nullptr), kz::EngineError::Ok);
        ASSERT_EQ(doc.BuildInstantReport(), kz::Outcome::Done);
        ASSERT_EQ(doc.SaveReportFile(dir / "many.kzd"), kz::Outcome::Done);
    }
    Opened opened;
    opened.runFile(dir / "many.kzd");
    ASSERT_FALSE(HasFatalFailure());
    const std::string cells = cellsOf(opened.out);
    EXPECT_EQ(opened.recordsPrinted, kRecords);
    EXPECT_NE(cells.find("Records printed: {3 0,0,120}{12 0,0,0}1200]"), std::string::npos) << cells;
    EXPECT_NE(cells.find("14814804.00"), std::string::npos) << cells;  // 1200 x 12345.67
    EXPECT_EQ(cells.find('*'), std::string::npos) << cells;
}

// A provider of two outline faces with metrics from the pixel height.
class TwoFaces : public fonts::FontProvider {
public:
    std::vector<fonts::FontFamily> families() const override {
        std::vector<fonts::FontFamily> out(2);
        out[0].face = out[0].drawFamily = "Courier New";
        out[0].fixedPitch = true;
        out[1].face = out[1].drawFamily = "Arial";
        for (auto& f : out) f.trueType = true, f.printerFont = true;
        return out;
    }
    fonts::FontLineMetrics lineMetrics(const fonts::FontFamily&, std::uint32_t, int px) const override {
        return {px * 6 / 5, 1, px / 5};
    }
};

TEST_F(ModelRun, LinesBoxesFontsAndJoinedTexts) {
    writeReport([](CKzDoc& doc) {
        doc.content.fontFaces = {"Courier New", "Arial"};
        for (auto& t : doc.textObjects) {
            t.layout.status |= 0x0002;
            if (t.text.rfind("Printed", 0) == 0) t.layout.font = 1;  // Arial
            // AMOUNT starts where CUST ends and continues its text.
            if (t.text == "CUST") t.layout.left = 0, t.layout.width = 40, t.layout.hatt = 0x10;
            if (t.text == "AMOUNT")
                t.layout.left = 40, t.layout.width = 60, t.layout.hatt = 0x10, t.layout.status &= ~0x0002u;
        }
        doc::BoxObject box;  // around the group footer, red, 2 pixels
        box.flags = 0x100;
        box.left = 10;
        box.width = 300;
        box.top = 0;
        box.height = -1;
        box.borders = 0x0F;
        box.thickStyle = 0x02;
        box.borderColor = 9;
        box.line = 6;
        doc::BoxObject rule;  // a horizontal line under each record
        rule.flags = 0x40;
        rule.left = 0;
        rule.width = 500;
        rule.top = 2;
        rule.height = 1;
        rule.borders = 0x80;
        rule.line = 5;
        doc.boxes = {box, rule};
    });
    ASSERT_FALSE(HasFatalFailure());
    TwoFaces provider;
    ReportFonts fonts;
    fonts.LoadPrinterFonts(provider, "Courier New", 120);
    ASSERT_EQ(fonts.FindFontFace("Arial"), 0);
    Opened opened;
    opened.runFile(dir / "orders.kzd", &fonts);
    ASSERT_FALSE(HasFatalFailure());
    const std::string log = opened.out.logText();
    const std::string cells = cellsOf(opened.out);
    // The heading AMOUNT follows CUST in the same text run; Arial is font 0
    // of the table, the report's other texts keep Courier New (1).
    EXPECT_NE(cells.find("CUSTAMOUNT"), std::string::npos) << cells;
    EXPECT_NE(cells.find("{3 0,0,120}{12 0,0,0}Printed"), std::string::npos) << cells;
    EXPECT_NE(cells.find("{3 1,0,120}{12 0,0,0}A{5}"), std::string::npos) << cells;
    // One box per group footer (three customers), red with a 2-pixel pen;
    // one rule per record.
    auto count = [&](const std::string& what) {
        int n = 0;
        for (std::size_t at = log.find(what); at != std::string::npos; at = log.find(what, at + 1)) ++n;
        return n;
    };
    EXPECT_EQ(count("19 box x=10..309"), 3) << log;
    EXPECT_NE(log.find("pen=2 edges=0xf colour=0000ff"), std::string::npos) << log;
    EXPECT_EQ(count("23 line x=0..499"), 4) << log;
}

// A redefinition that leaves a used calculation or a total's condition
// without code (the designer's "will have to be edited") refuses the run and
// names the first such entry, rather than printing blanks and wrong totals.
TEST_F(ModelRun, ADefinitionLeftWithoutCodeRefusesTheRun) {
    std::string totalName;
    writeReport([&](CKzDoc& doc) {
        CKzComposite& model = *doc.RecordModel();
        kz::FieldEntry* groupSum = model.fields.back().get();
        totalName = groupSum->name;
        kz::expr::FieldDefinitionRequest condition;
        condition.kind = kz::expr::DefTotalCondition;
        condition.entry = groupSum;
        condition.expression = "TWICE > 10";
        int affected = 0;
        ASSERT_EQ(kz::expr::prepareFieldDefinition(model, condition, affected), 0);
        kz::expr::applyFieldDefinition(model, condition);
        kz::expr::FieldDefinitionRequest half;
        half.name = "HALF";
        half.expression = "TWICE / 2";
        ASSERT_EQ(kz::expr::prepareFieldDefinition(model, half, affected), 0);
        kz::expr::applyFieldDefinition(model, half);
        kz::doc::FieldPlacement p;
        p.field = indexOf(model, "HALF");
        p.line = 5;
        p.column = 62;
        p.width = 6;
        doc.fieldPlacements.push_back(p);
        // An unused calculation without code does not stop a run.
        kz::expr::FieldDefinitionRequest spare;
        spare.name = "SPARE";
        spare.expression = "TWICE + 1";
        ASSERT_EQ(kz::expr::prepareFieldDefinition(model, spare, affected), 0);
        kz::expr::applyFieldDefinition(model, spare);
    });
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_FALSE(totalName.empty());

    CKzDoc doc;
    kz::CKzComposite* model = new kz::CKzComposite();
    doc.SetRecordModel(model, [](kz::CKzComposite* m) { delete m; });
    kz::XbaseTables::attach(*model);
    model->host = &doc;
    kz::expr::exprState(*model);
    ASSERT_EQ(doc.OpenReportFile(dir / "orders.kzd"), kz::Outcome::Done);
    auto prepare = [&](std::string& error) {
        DocumentRun run;
        return prepareDocumentRun(doc, *model, run, &error);
    };
    auto redefine = [&](const char* name, const char* expression) {
        kz::expr::FieldDefinitionRequest r;
        r.name = name;
        r.expression = expression;
        r.entry = model->fields[static_cast<std::size_t>(indexOf(*model, name))].get();
        int affected = 0;
        ASSERT_EQ(kz::expr::prepareFieldDefinition(*model, r, affected), 0) << name;
        kz::expr::applyFieldDefinition(*model, r);
    };
    std::string error;
    ASSERT_TRUE(prepare(error)) << error;
    // TWICE becomes text: the condition, HALF and SPARE no longer compile.
    redefine("TWICE", "'x'");
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_FALSE(prepare(error));
    EXPECT_EQ(error, "Total condition for '" + totalName + "' must be edited");
    kz::FieldEntry* total = model->fields[static_cast<std::size_t>(indexOf(*model, totalName.c_str()))].get();
    kz::expr::FieldDefinitionRequest none;
    none.kind = kz::expr::DefTotalCondition;
    none.entry = total;
    int affected = 0;
    ASSERT_EQ(kz::expr::prepareFieldDefinition(*model, none, affected), 0);
    kz::expr::applyFieldDefinition(*model, none);
    EXPECT_FALSE(prepare(error));
    EXPECT_EQ(error, "Calculated field 'HALF' must be edited");
    redefine("HALF", "AMOUNT / 2");
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_TRUE(prepare(error)) << error;
}

// A memo field compared with a text in a calculation: the memo's text is
// matched against the text as a pattern (a leading or trailing * lets the
// match start anywhere or go on), as the query matches memos.
TEST(MemoCompareRun, AMemoFieldMatchesTheTextPattern) {
    KZ_SKIP_WITHOUT_SHARED_FIXTURES();
    kz::test::TempDir dir;
    {
        kz::CKzComposite model;
        kz::XbaseTables::attach(model);
        CKzDoc doc;
        doc.SetRecordModel(&model, nullptr);
        model.host = &doc;
        doc.NewEmptyReport();
        int slot = -1;
        // Ten records; the first memos read "First memo", "Second memo".
        std::string table = kz::test::sharedFixture("xbase/infused-dbf/dbase_8b.dbf").string();
        ASSERT_EQ(model.source().openTable(table, slot, true, nullptr), kz::EngineError::Ok);
        ASSERT_EQ(doc.BuildInstantReport(), kz::Outcome::Done);
        kz::expr::FieldDefinitionRequest calc;
        calc.name = "MATCHED";
        calc.expression =
            "'<' + IIF(MEMO = 'First*', 'a', '-') + IIF(MEMO = '*memo*', 'b', '-') + "
            "IIF(MEMO = 'second memo*', 'c', '-') + IIF(MEMO <> '*irst*', 'd', '-') + '>'";
        int affected = 0;
        ASSERT_EQ(kz::expr::prepareFieldDefinition(model, calc, affected), 0);
        kz::expr::applyFieldDefinition(model, calc);
        kz::doc::FieldPlacement p;
        p.field = indexOf(model, "MATCHED");
        ASSERT_GE(p.field, 0);
        p.line = 5;
        p.column = 200;
        p.width = 6;
        doc.fieldPlacements.push_back(p);
        model.BuildEvaluationOrder();
        ASSERT_EQ(doc.SaveReportFile(dir / "memos.kzd"), kz::Outcome::Done);
    }
    Opened opened;
    opened.runFile(dir / "memos.kzd");
    ASSERT_FALSE(HasFatalFailure());
    const std::string cells = cellsOf(opened.out);
    std::vector<std::string> matched;
    for (std::size_t at = cells.find('<'); at != std::string::npos; at = cells.find('<', at + 1))
        matched.push_back(cells.substr(at, 6));
    ASSERT_GE(matched.size(), 2u) << cells;
    EXPECT_EQ(matched[0], "<ab-->") << cells;
    EXPECT_EQ(matched[1], "<-bcd>") << cells;
}

}  // namespace
}  // namespace kz::run::test
