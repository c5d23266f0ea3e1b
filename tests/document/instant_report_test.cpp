#include <gtest/gtest.h>

#include "platform/dialogs/message_sink.h"
#include "document/kz_doc.h"
#include "expr/compile/compile.h"
#include "model/composite.h"
#include "services/units.h"
#include "tests/document/doc_test_support.h"
#include "tests/document/report_bytes.h"
#include "tests/support/test_support.h"
#include "model/field_entry.h"
#include "xbase/xbase_tables.h"

using kz::CKzDoc;

using namespace kz::doc;

namespace {

using kz::doctest::Column;

std::string table(std::initializer_list<Column> fields) { return kz::doctest::dbfTable(fields); }

// A document and record model of their own, over the Xbase tables, for a
// saved report opened again.
struct ReportOpenedAgain {
    kz::CKzComposite model;
    CKzDoc doc;
    ReportOpenedAgain() {
        kz::XbaseTables::attach(model);
        doc.SetRecordModel(&model, nullptr);
    }
};

struct InstantFixture : ::testing::Test {
    kz::test::TempDir dir;
    kz::CKzComposite model;
    kz::XbaseTables& tables = kz::XbaseTables::attach(model);
    CKzDoc doc;
    kz::MessageHandler old;

    void SetUp() override {
        old = kz::setMessageHandler([](int, std::string_view) { return kz::kIdOk; });
        doc.SetRecordModel(&model, nullptr);
        doc.NewEmptyReport();
        // Letter page, a quarter inch each side: 80 columns at pitch 10.
        doc.settings[kz::kRsPageWidth] = 2159;
        doc.settings[kz::kRsLeftMargin] = 25;
        doc.settings[kz::kRsRightMargin] = 25;
    }
    void TearDown() override { kz::setMessageHandler(old); }

    void open(std::initializer_list<Column> fields) {
        kz::test::writeFile(dir / "T.DBF", table(fields));
        std::string path = (dir / "T.DBF").string();
        int slot = -1;
        ASSERT_EQ(model.source().openTable(path, slot, true, nullptr), kz::EngineError::Ok);
    }
    const FieldPlacement* placementOf(const char* name) {
        for (const auto& p : doc.fieldPlacements)
            if (model.fields[p.field]->name == name) return &p;
        return nullptr;
    }
    int countNamed(const char* name) {
        int n = 0;
        for (const auto& f : model.fields) n += f->name == name ? 1 : 0;
        return n;
    }
};

}  // namespace

TEST_F(InstantFixture, ColumnsTotalsAndSystemFields) {
    open({{"NAME", 'C', 20, 0}, {"AMOUNT", 'N', 10, 2}, {"QTY", 'N', 5, 0}, {"NOTE", 'C', 70, 0}, {"CITY", 'C', 3, 0}});
    ASSERT_EQ(doc.BuildInstantReport(), kz::Outcome::Done);
    EXPECT_EQ(doc.lineColumns, 80);
    const auto* name = placementOf("NAME");
    const auto* amount = placementOf("AMOUNT");
    const auto* qty = placementOf("QTY");
    ASSERT_TRUE(name && amount && qty);
    EXPECT_EQ(name->line, 5);
    EXPECT_EQ(name->column, 0);
    EXPECT_EQ(name->alignment, 0);
    const int amountWidth = std::max(6, model.fields[amount->field]->displayWidth);
    EXPECT_EQ(amount->column, 22 + amountWidth);  // right-aligned: anchored at its end
    EXPECT_EQ(amount->alignment, 2);
    EXPECT_EQ(qty->column, 22 + amountWidth + 2 + 5);
    EXPECT_EQ(placementOf("NOTE"), nullptr);  // does not fit: the loop ends there,
    EXPECT_EQ(placementOf("CITY"), nullptr);  // though this one would have
    EXPECT_EQ(model.fields[placementOf("Date_kz")->field]->displayWidth, 8);
    // Headings on line 4 at the same anchors.
    int headings = 0;
    for (const auto& t : doc.textObjects) headings += t.layout.line == 4 ? 1 : 0;
    EXPECT_EQ(headings, 3);
    // A grand total of AMOUNT (numeric with decimals) only: summary 6-9, page footer 10-11.
    ASSERT_EQ(countNamed("GrSum1"), 1);
    EXPECT_EQ(countNamed("GrSum2"), 0);
    const auto* total = placementOf("GrSum1");
    ASSERT_NE(total, nullptr);
    EXPECT_EQ(total->line, 7);
    EXPECT_EQ(total->column, amount->column);
    EXPECT_EQ(model.fields[total->field]->sourceIndex, amount->field);
    EXPECT_EQ(doc.bandLines[9].band, kBandSummary);
    EXPECT_EQ(doc.bandLines[10].band, kBandPageFooter);
    EXPECT_EQ(doc.lastBandLine, 11);
    EXPECT_EQ(placementOf("Page_kz")->line, 11);
    EXPECT_EQ(placementOf("Recno_kz")->line, 9);
    // System fields once each; Query_kz and Repname_kz are not placed.
    for (const char* n : {"DBF_kz", "Date_kz", "Time_kz", "Page_kz", "Recno_kz", "Query_kz", "Repname_kz"})
        EXPECT_EQ(countNamed(n), 1) << n;
    EXPECT_EQ(placementOf("Query_kz"), nullptr);
    EXPECT_EQ(placementOf("Date_kz")->column, 9);  // after "Printed: "
    EXPECT_FALSE(model.fields[placementOf("Date_kz")->field]->code.empty());
    EXPECT_EQ(model.fields[placementOf("Date_kz")->field]->description, "Today's date");
}

TEST_F(InstantFixture, RightAlignedFirstFieldAndNoTotals) {
    open({{"QTY", 'N', 5, 0}, {"NAME", 'C', 10, 0}});
    ASSERT_EQ(doc.BuildInstantReport(), kz::Outcome::Done);
    const auto* qty = placementOf("QTY");
    ASSERT_NE(qty, nullptr);
    const int width = std::max(3, model.fields[qty->field]->displayWidth);
    EXPECT_EQ(qty->column, width + 1);  // one column further right than a left-aligned field
    EXPECT_EQ(placementOf("NAME")->column, width + 1 + 2);
    EXPECT_EQ(countNamed("GrSum1"), 0);
    EXPECT_EQ(doc.bandLines[7].band, kBandSummary);
    EXPECT_EQ(doc.bandLines[8].band, kBandPageFooter);
    EXPECT_EQ(doc.lastBandLine, 9);
    EXPECT_EQ(placementOf("Page_kz")->line, 9);
}

TEST_F(InstantFixture, BlankReportDefinesSystemFieldsUnplaced) {
    open({{"NAME", 'C', 10, 0}});
    ASSERT_TRUE(doc.AddSystemFields());
    for (const char* n : {"DBF_kz", "Date_kz", "Time_kz", "Page_kz", "Recno_kz", "Query_kz", "Repname_kz"})
        EXPECT_EQ(countNamed(n), 1) << n;
    EXPECT_TRUE(doc.fieldPlacements.empty());
}

// A blank report saved, opened and saved again writes the same records: its
// fields read back under the numbers they were saved with.
TEST_F(InstantFixture, BlankReportReadsBackUnderItsOwnNumbers) {
    kz::test::writeFile(dir / "T.DBF", table({{"NAME", 'C', 10, 0}, {"AMOUNT", 'N', 8, 2}}));
    const auto names = [](const kz::CKzComposite& m) {
        std::vector<std::string> n;
        for (const auto& f : m.fields) n.push_back(f->name);
        return n;
    };
    for (const std::string& master : {(dir / "T.DBF").string(), std::string()}) {
        SCOPED_TRACE(master.empty() ? "without master table" : "over a table");
        doc.modified = false;
        ASSERT_EQ(doc.NewReport(NewReportMode::Blank, master), kz::Outcome::Done);
        ASSERT_EQ(doc.SaveReportFile(dir / "blank.kzd"), kz::Outcome::Done);
        ReportOpenedAgain again;
        kz::CKzComposite& other = again.model;
        CKzDoc& reopened = again.doc;
        ASSERT_EQ(reopened.OpenReportFile(dir / "blank.kzd"), kz::Outcome::Done);
        EXPECT_EQ(names(other), names(model));
        EXPECT_TRUE(kz::test::reportBytes(reopened) == kz::test::reportBytes(doc));
    }
}

// The SQL edition has no DBF(): its reports go without DBF_kz, the rest
// as in the Xbase edition.
TEST_F(InstantFixture, TheSqlEditionGoesWithoutTheTableNameField) {
    open({{"NAME", 'C', 10, 0}});
    kz::expr::setCompilerEdition(model, kz::Edition::Sql);
    ASSERT_EQ(doc.BuildInstantReport(), kz::Outcome::Done);
    kz::expr::setCompilerEdition(model, kz::Edition::Xbase);
    EXPECT_EQ(countNamed("DBF_kz"), 0);
    for (const char* n : {"Date_kz", "Time_kz", "Page_kz", "Recno_kz", "Query_kz", "Repname_kz"})
        EXPECT_EQ(countNamed(n), 1) << n;
    EXPECT_EQ(placementOf("Date_kz")->line, 1);
}

TEST_F(InstantFixture, SavedAndOpenedAgain) {
    open({{"NAME", 'C', 20, 0}, {"AMOUNT", 'N', 10, 2}});
    ASSERT_EQ(doc.BuildInstantReport(), kz::Outcome::Done);
    doc.sortFields[0] = 1;
    ASSERT_EQ(doc.SaveReportFile(dir / "instant.kzd"), kz::Outcome::Done);
    ASSERT_EQ(doc.SaveLibraryReport(dir / "lib.qv5", "Instant"), kz::Outcome::Done);

    for (int fromLibrary = 0; fromLibrary < 2; ++fromLibrary) {
        ReportOpenedAgain again;
        kz::CKzComposite& other = again.model;
        CKzDoc& reopened = again.doc;
        ASSERT_EQ(fromLibrary ? reopened.OpenLibraryReport(dir / "lib.qv5", "Instant")
                              : reopened.OpenReportFile(dir / "instant.kzd"),
                  kz::Outcome::Done);
        auto index = [&](const char* name) {
            for (std::size_t i = 0; i < other.fields.size(); ++i)
                if (other.fields[i]->name == name) return static_cast<int>(i);
            return -1;
        };
        ASSERT_GE(index("AMOUNT"), 0);
        const int total = index("GrSum1");
        ASSERT_GE(total, 0);
        EXPECT_EQ(other.fields[total]->sourceIndex, index("AMOUNT"));
        for (const char* n : {"Date_kz", "Page_kz", "Repname_kz"}) {
            ASSERT_GE(index(n), 0) << n;
            EXPECT_FALSE(other.fields[index(n)]->code.empty()) << n;
        }
        EXPECT_EQ(reopened.sortFields[0], index("AMOUNT"));
        EXPECT_EQ(reopened.lastBandLine, 11);
        // The stored layout of the placed field came back with it.
        bool found = false;
        for (const auto& [entry, layout] : reopened.entryLayouts)
            if (entry == other.fields[index("AMOUNT")].get()) found = layout.layout.line == 5;
        EXPECT_TRUE(found);
    }
}

// The report file keeps left edges in pixels: headings, rules and fields
// must come back where their anchor columns put them, right-aligned ones
// ending at the anchor instead of starting there.
TEST_F(InstantFixture, PositionsSurviveSaveAndReopen) {
    open({{"NAME", 'C', 20, 0}, {"AMOUNT", 'N', 10, 2}});
    ASSERT_EQ(doc.BuildInstantReport(), kz::Outcome::Done);
    const auto* amount = placementOf("AMOUNT");
    const auto* name = placementOf("NAME");
    ASSERT_TRUE(amount && name);
    ASSERT_EQ(amount->alignment, 2);
    ASSERT_EQ(doc.SaveReportFile(dir / "instant.kzd"), kz::Outcome::Done);

    ReportOpenedAgain again;
    CKzDoc& reopened = again.doc;
    ASSERT_EQ(reopened.OpenReportFile(dir / "instant.kzd"), kz::Outcome::Done);
    kz::UnitMetrics m;
    m.pixelsPerInchX = reopened.screenDpiX;
    m.charsPerInch = reopened.CharsPerInch();
    auto layoutOf = [&](const char* field) -> const LayoutBlock* {
        for (const auto& [entry, layout] : reopened.entryLayouts)
            if (static_cast<const kz::FieldEntry*>(entry)->name == field) return &layout.layout;
        return nullptr;
    };
    auto textOn = [&](int line, const std::string& text) -> const TextObject* {
        for (const auto& t : reopened.textObjects)
            if (t.layout.line == line && t.text == text) return &t;
        return nullptr;
    };
    const LayoutBlock* nameField = layoutOf("NAME");
    const LayoutBlock* amountField = layoutOf("AMOUNT");
    const LayoutBlock* total = layoutOf("GrSum1");
    ASSERT_TRUE(nameField && amountField && total);
    EXPECT_EQ(nameField->left, kz::columnsToPixels(m, name->column));
    EXPECT_EQ(amountField->left + amountField->width, kz::columnsToPixels(m, amount->column));
    EXPECT_EQ(total->left + total->width, kz::columnsToPixels(m, amount->column));

    const TextObject* nameHeading = textOn(4, "NAME");
    const TextObject* amountHeading = textOn(4, "AMOUNT");
    const TextObject* printed = textOn(1, "Printed: ");
    ASSERT_TRUE(nameHeading && amountHeading && printed);
    EXPECT_EQ(nameHeading->layout.left, nameField->left);
    EXPECT_GT(amountHeading->layout.width, 0);
    EXPECT_EQ(amountHeading->layout.left + amountHeading->layout.width, amountField->left + amountField->width);
    EXPECT_EQ(printed->layout.left, 0);
    EXPECT_GT(printed->layout.width, 0);
    for (const auto& t : reopened.textObjects) EXPECT_GT(t.layout.width, 0) << t.text;
    // Every text kept its place through the file.
    ASSERT_EQ(reopened.textObjects.size(), doc.textObjects.size());
    for (std::size_t i = 0; i < doc.textObjects.size(); ++i) {
        EXPECT_EQ(reopened.textObjects[i].layout.left, doc.textObjects[i].layout.left) << doc.textObjects[i].text;
        EXPECT_EQ(reopened.textObjects[i].layout.width, doc.textObjects[i].layout.width) << doc.textObjects[i].text;
    }
}

// A field's own format decides its alignment, the leave-out flag keeps it
// off, and a memo gets its width fixed in the report's unit.
TEST_F(InstantFixture, FieldFormatsLeaveOutFlagAndMemoWidth) {
    open({{"CODE", 'C', 6, 0}, {"HIDDEN", 'C', 8, 0}, {"NOTES", 'C', 10, 0}});
    doc.SetObjectAlignment(0, 2);
    model.fields[1]->optionFlags |= 0x04;
    model.fields[2]->fieldFlags |= kz::kFfMemo;  // laid out as a memo would be
    model.fields[2]->useFlags |= 0x04;           // a stale fixed width in centimetres goes
    ASSERT_EQ(doc.BuildInstantReport(), kz::Outcome::Done);
    const auto* code = placementOf("CODE");
    const auto* notes = placementOf("NOTES");
    ASSERT_TRUE(code && notes);
    EXPECT_EQ(code->alignment, 2);
    EXPECT_EQ(code->column, std::max(doc.MeasureTextWidth("CODE"), doc.MeasureFieldWidth(0)) + 1);
    EXPECT_EQ(placementOf("HIDDEN"), nullptr);
    EXPECT_EQ(notes->alignment, 0);
    EXPECT_EQ(model.fields[2]->measuredWidth, 100);  // ten characters at pitch 10, in hundredths of an inch
    EXPECT_EQ(model.fields[2]->useFlags & 0x05u, 0x01u);
    EXPECT_EQ(model.fields[0]->useFlags & 0x05u, 0u);
}

// A new report starts from the program's defaults, never from the page
// settings of the report before it.
TEST_F(InstantFixture, NewReportTakesDefaultPageSettings) {
    kz::test::writeFile(dir / "T.DBF", table({{"NAME", 'C', 10, 0}}));
    doc.newReportDefaults.rightMargin = 75;
    doc.modified = false;  // nothing to ask about the fixture's empty report
    ASSERT_EQ(doc.NewReport(NewReportMode::Blank, (dir / "T.DBF").string()), kz::Outcome::Done);
    const auto first = doc.settings.word;
    EXPECT_EQ(first[kz::kRsRightMargin], 75);
    EXPECT_EQ(first[kz::kRsLeftMargin], 50);
    EXPECT_EQ(first[kz::kRsPageWidth], 2159);
    EXPECT_EQ(first[kz::kRsPageLength], 2794);
    EXPECT_EQ(first[kz::kRsLinesPerInch], 6);
    EXPECT_EQ(first[kz::kRsReportCopies], 1);
    EXPECT_EQ(first[kz::kRsRecordWidth], 300);
    EXPECT_EQ(doc.lineColumns, 85 - 13);  // 8.5 inches less 1.25 inches of margins, rounded
    doc.settings[kz::kRsLandscape] = 1;
    doc.settings[kz::kRsLeftMargin] = 200;
    doc.modified = false;
    ASSERT_EQ(doc.NewReport(NewReportMode::Instant, (dir / "T.DBF").string()), kz::Outcome::Done);
    EXPECT_EQ(doc.settings.word, first);
}
