/*
 * Checks how stored definitions hold together when the field list around them changes. Compiled
 * code refers to fields by index, so removing an entry must shift the higher references and empty
 * the code that read the removed one, validations included. Other tests follow the used flag from
 * a calculation into the fields its code reads, purge calculations that lack the flag, and decide
 * by type whether a raw value counts as blank. Definitions are made through the fixture model
 * first, since the checks work on compiled code.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <limits>

#include "compile_fixture.h"
#include "expr/definitions/field_definition.h"
#include "expr/definitions/field_dictionary.h"
#include "expr/compile/used_fields.h"

namespace kz::expr::test {
namespace {

class DictionaryTest : public ::testing::Test {
protected:
    // Built anew for each test, with the table fields at indexes 0 to 8, so the first calculation
    // a test defines gets index 9.
    CompilerModel m;
};

TEST_F(DictionaryTest, DeletingAFieldRenumbersAndFreesCode) {
    FieldEntry* a = m.define("A", "STR(QTY) + TTOC(CLOCK)");  // refers to fields 6 and 8
    FieldEntry* b = m.define("B", "QTY * 2");
    FieldEntry* c = m.define("C", "STAMP");
    // A parameter whose validation reads CLOCK, and one whose validation
    // reads the field about to go.
    auto validate = [&](FieldEntry* p, const char* text) {
        // Preparing must succeed before applying; a failed ASSERT here leaves only the lambda, not
        // the test around it.
        FieldDefinitionRequest req;
        req.kind = DefValidation;
        req.expression = text;
        req.entry = p;
        int affected = 0;
        ASSERT_EQ(prepareFieldDefinition(m.model, req, affected), 0) << text;
        applyFieldDefinition(m.model, req);
    };
    FieldEntry* p = m.define("P", "CLOCK");
    validate(p, "P < CLOCK");
    FieldEntry* q = m.define("Q", "STAMP");
    validate(q, "Q = STAMP");
    // B reads QTY as well; the answer is the user that was defined first.
    EXPECT_EQ(findFieldUser(m.model, m.qty), a);
    m.model.DeleteFieldEntry(m.model.GetFieldEntry(m.stamp), 1);
    // A's reference to CLOCK (8) is now 7; C read the deleted field and lost its code.
    Compiled expect = m.compile("STR(QTY) + TTOC(CLOCK)");
    // The expected code was compiled by name after the deletion, so equality shows that the stored
    // operand was shifted in place. The index in m.clock is still 8 and no longer matches.
    EXPECT_EQ(a->code, expect.code);
    // QTY is index 6, below the deleted 7, so B needs neither a shift nor a recompile.
    EXPECT_FALSE(b->code.empty());
    EXPECT_TRUE(c->code.empty());
    ASSERT_NE(validationSlot(m.model, p), nullptr);
    EXPECT_EQ(validationSlot(m.model, p)->code, m.compile("P < CLOCK").code);
    // Only the code is emptied; the slot itself stays with Q.
    EXPECT_TRUE(validationSlot(m.model, q)->code.empty());

    // A deleted entry takes its validation along.
    m.model.DeleteFieldEntry(p, 1);
    for (auto& up : m.model.fields) EXPECT_EQ(validationSlot(m.model, up.get()) != nullptr, up.get() == q);
}

TEST_F(DictionaryTest, BlankTests) {
    struct Case {
        std::uint32_t type;
        std::vector<std::uint8_t> value;
        bool notBlank;
    };
    auto number = [](double d) {
        std::vector<std::uint8_t> v(8);
        writeDouble(v.data(), d);
        return v;
    };
    auto day = [](std::int32_t d) {
        std::vector<std::uint8_t> v(4);
        writeU32(v.data(), std::uint32_t(d));
        return v;
    };
    // The length includes the terminating zero, because the blank test is given a pointer and no
    // size.
    auto text = [](const char* t) { return std::vector<std::uint8_t>(t, t + std::strlen(t) + 1); };
    Case cases[] = {
        {kFfNumeric, number(0.0), false},
        {kFfNumeric, number(-0.0), false},
        {kFfNumeric, number(kBlankNumber), false},
        {kFfNumeric, number(std::numeric_limits<double>::infinity()), false},
        {kFfNumeric, number(0.5), true},
        {kFfDate, day(kBlankDate), false},
        {kFfDate, day(kInvalidDate), false},
        {kFfDate, day(146037), true},
        {kFfLogical, {0}, false},
        {kFfLogical, {1}, true},
        {0, text(" \xB7 \t"), false},
        {0, text("a \xB7"), true},
    };
    // The reference is not const because the blank test may write into a text value.
    for (auto& c : cases) {
        FieldEntry e;
        e.fieldFlags = c.type;
        EXPECT_EQ(valueIsNotBlank(m.model, e, c.value.data()), c.notBlank);
    }
    std::vector<std::uint8_t> blanks = text("  \xB7");
    FieldEntry e;
    valueIsNotBlank(m.model, e, blanks.data());
    EXPECT_EQ(blanks[0], 0);  // cut in place
}

TEST_F(DictionaryTest, PurgeRemovesUnusedDefinitionsAndWhatDependsOnThem) {
    FieldEntry* used = m.define("USED", "QTY + 1");
    m.define("UNUSED", "QTY + 2");
    m.define("ONUNUSED", "UNUSED * 2");
    used->fieldFlags |= kFfUsed;
    EXPECT_EQ(getUnusedKinds(m.model), 1);
    // Both UNUSED and ONUNUSED are marked, which makes two.
    EXPECT_EQ(markUnusedForPurge(m.model, 1), 2);
    purgeAndClearMarks(m.model);
    // Nine table fields and three calculations make 12, and two purged leave 10. USED keeps index
    // 9 because the removed entries stood after it.
    EXPECT_EQ(m.model.fieldCount(), 10u);
    EXPECT_EQ(m.model.GetFieldEntry(9), used);
}

TEST_F(DictionaryTest, UsedMarksSpreadThroughCode) {
    FieldEntry* base = m.define("BASE", "QTY + 1");
    FieldEntry* prev = m.define("PREV", "AMOUNT * 3");
    FieldEntry* top = m.define("TOP", "BASE + PREVIOUS(PREV) + PAGENO()");
    FieldEntry* idle = m.define("IDLE", "QTY");
    top->fieldFlags |= kFfUsed;
    bool changed = false;
    propagateUsedFields(m.model, changed);
    EXPECT_TRUE(changed);
    EXPECT_TRUE(base->fieldFlags & kFfUsed);
    // A field read only through PREVIOUS() still has to be marked used, although it does not count
    // for readiness below.
    EXPECT_TRUE(prev->fieldFlags & kFfUsed);
    EXPECT_FALSE(idle->fieldFlags & kFfUsed);
    EXPECT_EQ(evaluationPhase(m.model, m.model.GetFieldIndex(base)), 1);
    EXPECT_FALSE(exprState(m.model).wideMemo);
    // The flag goes in as true, so a false result shows that the call resets it and that the first
    // pass had already reached the end of the chain.
    propagateUsedFields(m.model, changed);
    EXPECT_FALSE(changed);

    // Readiness: previous-value references are not dependencies.
    EXPECT_FALSE(dependenciesMarked(m.model, *top));
    base->fieldFlags |= kFfWorkMark;
    // Marking BASE is enough: PREV has no work mark and is read only through PREVIOUS().
    EXPECT_TRUE(dependenciesMarked(m.model, *top));

    EXPECT_EQ(findUncompiledField(m.model), nullptr);
    prev->code.clear();
    EXPECT_EQ(findUncompiledField(m.model), prev);
}

}  // namespace
}  // namespace kz::expr::test
