/*
 * Checks which fields a report may use for conditions, sorting and grouping, first with hand-made
 * field entries and then through the definition of a calculated field. The first test puts the
 * per-field answers in a table, then sets the same field indexes in a document to check its band
 * lines, sort list and groups as a whole. The second opens a real one-record table and redefines
 * one calculation while it is unused, sorted on or grouped on. There the document is the model's
 * host, which links the definition checks to its sort and group fields.
 */
#include <gtest/gtest.h>

#include "document/kz_doc.h"
#include "expr/definitions/definition_errors.h"
#include "expr/definitions/field_definition.h"
#include "model/composite.h"
#include "model/field_entry.h"
#include "tests/document/doc_test_support.h"
#include "tests/support/test_support.h"
#include "xbase/xbase_tables.h"

using kz::CKzDoc;

using namespace kz::doc;

namespace {

// The returned index is the last position, so it holds only because entries are appended. A
// derived field can therefore name only a source added before it.
int add(kz::CKzComposite& m, std::uint32_t flags, std::uint8_t kind = 0, std::uint32_t use = 0, std::uint8_t level = 0,
        int source = -1) {
    kz::FieldEntry* e = m.AddFieldEntry();
    e->fieldFlags = flags;
    e->kindFlags = kind;
    e->useFlags = use;
    e->totalLevel = level;
    e->sourceIndex = source;
    return static_cast<int>(m.fieldCount()) - 1;
}

}  // namespace

TEST(FieldChecks, ConditionSortAndGroupRules) {
    kz::CKzComposite m;
    const int plain = add(m, kz::kFfNumeric);
    const int logical = add(m, kz::kFfLogical);
    const int duplicate = add(m, kz::kFfDuplicate);
    const int gone = add(m, 0, 0, 0x100);
    const int pageTotal = add(m, kz::kFfNumeric, kz::kKfTotal, 0, 254);
    // Not a total itself: it is refused because its source index leads to the page total.
    const int onPageTotal = add(m, kz::kFfTotalDerived, 0, 0, 0, pageTotal);
    const int runningTotal = add(m, kz::kFfNumeric, kz::kKfTotal, 0, 255);
    // Same level 255 as the running total above. Only the extra kind flag differs, and it makes
    // sorting and grouping allowed.
    const int preTotal = add(m, kz::kFfNumeric, kz::kKfTotal | kz::kKfPreTotal, 0, 255);
    const int memo = add(m, kz::kFfMemo);
    const int selfRef = add(m, 0, kz::kKfSelfRef);
    const int calcWithPrevious = add(m, kz::kFfCalculation | kz::kFfPrevDepend);
    struct Case {
        int field;
        bool condition, sort, group;
    };
    const Case cases[] = {
        {plain, true, true, true},
        {logical, true, true, true},
        {duplicate, false, false, false},
        {gone, false, false, false},
        {pageTotal, false, false, false},
        {onPageTotal, false, false, false},
        {runningTotal, true, false, false},
        {preTotal, true, true, true},
        {memo, true, false, false},
        {selfRef, true, false, true},
        {calcWithPrevious, true, false, false},
    };
    // The message prints the field's index, which follows the order of the add calls: 6 is
    // runningTotal.
    for (const auto& c : cases) {
        EXPECT_EQ(isConditionFieldAllowed(m, c.field), c.condition) << c.field;
        EXPECT_EQ(isSortFieldAllowed(m, c.field), c.sort) << c.field;
        EXPECT_EQ(isGroupFieldAllowed(m, c.field), c.group) << c.field;
    }
    EXPECT_TRUE(isPlainNumericField(m, plain));
    EXPECT_FALSE(isPlainNumericField(m, runningTotal));

    CKzDoc doc;
    // With no deleter passed, the model stays owned by the test. It is declared before the
    // document and so outlives it.
    doc.SetRecordModel(&m, nullptr);
    doc.bandLines[0].band = kBandRecord;
    doc.bandLines[0].conditionField = logical;
    doc.UpdateLastBandLine();
    doc.sortFields[0] = plain;
    doc.sortFields[1] = preTotal;
    doc.groups[0].field = logical;
    EXPECT_TRUE(doc.ConditionFieldsValid());
    EXPECT_TRUE(doc.SortGroupFieldsValid());
    doc.bandLines[0].conditionField = pageTotal;
    EXPECT_FALSE(doc.ConditionFieldsValid());
    doc.sortFields[2] = memo;
    EXPECT_FALSE(doc.SortGroupFieldsValid());
    doc.sortFields[1] = -1;  // the list ends there: the memo after it is not looked at
    EXPECT_TRUE(doc.SortGroupFieldsValid());

    // Alignment goes into the format word by the field's type.
    m.GetFieldEntry(plain)->picture = 0x1005;
    // The expected words fit alignment plus one in a single hex digit chosen by type. Here 2 gives
    // 3 in the fourth digit, so 0x1005 becomes 0x3005 and the low digits stay.
    doc.SetObjectAlignment(plain, 2);
    EXPECT_EQ(m.GetFieldEntry(plain)->picture, 0x3005u);
    const int date = add(m, kz::kFfDate);
    m.GetFieldEntry(date)->picture = 0x10104;
    // For a date the third digit changes, 1 giving 2, and the bit 0x10000 is expected to be
    // cleared too.
    doc.SetObjectAlignment(date, 1);
    EXPECT_EQ(m.GetFieldEntry(date)->picture, 0x0204u);
    const int text = add(m, 0);
    m.GetFieldEntry(text)->picture = 0x0011;
    doc.SetObjectAlignment(text, 2);
    EXPECT_EQ(m.GetFieldEntry(text)->picture, 0x0031u);
    m.GetFieldEntry(text)->picture = 0x0041;  // word-wrapped: left alone
    doc.SetObjectAlignment(text, 0);
    EXPECT_EQ(m.GetFieldEntry(text)->picture, 0x0041u);
}

// A calculation the report sorts or groups on cannot become one the sort
// refuses, with nothing installed but the document as the model's host.
TEST(FieldChecks, DefinitionsKnowTheReportsSortAndGroupFields) {
    kz::test::TempDir dir;
    std::string table = kz::doctest::dbfTable({{"AMOUNT", 'N', 8, 2}});
    table.pop_back();
    table[4] = 1;
    // The record is nine bytes: a blank deletion flag, then 10.00 right-aligned in the eight of
    // AMOUNT.
    kz::test::writeFile(dir / "ORDERS.DBF", table + "    10.00\x1A");
    kz::CKzComposite model;
    kz::XbaseTables::attach(model);
    CKzDoc doc;
    doc.SetRecordModel(&model, nullptr);
    model.host = &doc;
    doc.NewEmptyReport();
    int slot = -1;
    std::string path = (dir / "ORDERS.DBF").string();
    ASSERT_EQ(model.source().openTable(path, slot, true, nullptr), kz::EngineError::Ok);
    ASSERT_EQ(doc.BuildInstantReport(), kz::Outcome::Done);

    kz::FieldEntry* calc = nullptr;
    auto define = [&](const char* text) {
        kz::expr::FieldDefinitionRequest req;
        req.name = "CALC";
        req.expression = text;
        req.entry = calc;
        int affected = 0;
        // Only an accepted definition is applied, so a refused one leaves the field as it was.
        // Passing the kept entry back makes later calls redefine the same field.
        const int code = kz::expr::prepareFieldDefinition(model, req, affected);
        if (code == 0) {
            kz::expr::applyFieldDefinition(model, req);
            calc = req.entry;
        }
        return code;
    };
    ASSERT_EQ(define("AMOUNT * 2"), 0);
    const int index = model.GetFieldIndex(calc);

    struct Case {
        const char* text;
        int unused, sorted;
    };
    const Case cases[] = {
        {"RECNO()", 0, kz::kErrSortRecordNumber},
        {"PAGENO() + AMOUNT", 0, kz::kErrSortPageNumber},
        {"PREVIOUS(AMOUNT)", 0, kz::kErrSortPrevious},
        {"AMOUNT + 1", 0, 0},
    };
    for (const Case& c : cases) {
        doc.sortFields[0] = -1;
        doc.groups[0].field = -1;
        EXPECT_EQ(define(c.text), c.unused) << c.text;
        // The unused case has just installed the tested text, so the harmless formula must return
        // before the field becomes a sort key.
        ASSERT_EQ(define("AMOUNT * 2"), 0);
        doc.sortFields[0] = index;
        EXPECT_EQ(define(c.text), c.sorted) << "sorted: " << c.text;
        // Cleared so that a refusal below can come from the group alone.
        doc.sortFields[0] = -1;
        doc.groups[0].field = index;
        EXPECT_EQ(define(c.text), c.sorted) << "grouped: " << c.text;
        doc.groups[0].field = -1;
        ASSERT_EQ(define("AMOUNT * 2"), 0);
    }
    // A field the sort no longer names is free again.
    EXPECT_EQ(define("RECNO()"), 0);
    EXPECT_EQ(calc->name, "CALC");
}
