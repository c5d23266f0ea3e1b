#include <gtest/gtest.h>

#include "compile_fixture.h"
#include "expr/definitions/definition_errors.h"
#include "expr/definitions/field_definition.h"

namespace kz::expr::test {
namespace {

class FieldDefinitionTest : public ::testing::Test {
protected:
    CompilerModel m;

    // Prepares and applies; answers the prepare code.
    int define(const std::string& name, const std::string& text, FieldEntry** entry = nullptr,
               std::uint8_t kind = DefCalculation, int* affected = nullptr) {
        FieldDefinitionRequest req;
        req.kind = kind;
        req.name = name;
        req.expression = text;
        req.entry = entry ? *entry : nullptr;
        int count = 0;
        int err = prepareFieldDefinition(m.model, req, count);
        if (affected) *affected = count;
        lastNameInError = req.nameInError;
        lastPosition = req.errorPosition;
        lastStatus = req.status;
        if (err) return err;
        applyFieldDefinition(m.model, req);
        if (entry) *entry = req.entry;
        return 0;
    }
    FieldEntry* byName(const char* name) {
        for (auto& up : m.model.fields)
            if (up->name == name && !up->isDuplicate()) return up.get();
        return nullptr;
    }
    std::string lastNameInError;
    int lastPosition = 0;
    int lastStatus = 0;
};

TEST_F(FieldDefinitionTest, NameRules) {
    struct Case {
        const char* name;
        int code;
    } cases[] = {
        {"TRUE", kErrInvalidFieldName},
        {"Or", kErrInvalidFieldName},
        {"1ST", kErrInvalidFieldName},
        {"A B", kErrInvalidFieldName},
        {"", kErrInvalidFieldName},
        {"amount", kErrFieldNameUsed},
        {"NET_2", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(checkFieldName(m.model, c.name, nullptr), c.code) << c.name;

    FieldEntry* total = nullptr;
    ASSERT_EQ(define("Total", "AMOUNT * 2", &total), 0);
    EXPECT_EQ(checkFieldName(m.model, "TOTAL", total), 0);  // a case-only rename
    EXPECT_EQ(checkFieldName(m.model, "TOTAL", nullptr), kErrFieldNameUsed);
    EXPECT_EQ(define("TOTAL", "1"), kErrFieldNameUsed);
    EXPECT_EQ(lastStatus, kDefConcernsName);
}

TEST_F(FieldDefinitionTest, NewCalculationIsCompiledSizedAndPadded) {
    FieldEntry* e = nullptr;
    ASSERT_EQ(define("NET", "AMOUNT * 2   ", &e), 0);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->valueType(), kFfNumeric);
    EXPECT_TRUE(e->fieldFlags & kFfCalculation);
    EXPECT_TRUE(e->isUserDefined());
    EXPECT_FALSE(e->code.empty());
    EXPECT_EQ(e->displayWidth, 11);
    EXPECT_EQ(e->decimals, 2);
    EXPECT_EQ(e->tableSlot, 0);
    // Room for renames: an alias and its qualifier (8 + 2).
    EXPECT_EQ(e->exprText.substr(0, 10), "AMOUNT * 2");
    EXPECT_EQ(e->exprText.size(), 20u);

    EXPECT_EQ(define("BAD", "AMOUNT +"), kErrSyntax);
    EXPECT_EQ(lastStatus, kDefConcernsExpression);
    EXPECT_EQ(byName("BAD"), nullptr);  // nothing is left behind
}

TEST_F(FieldDefinitionTest, StoredTextsAreUpperCasedOutsideQuotes) {
    FieldEntry* e = nullptr;
    ASSERT_EQ(define("LABEL", "trim(cust->name) + ' and ' + [Mixed Case]", &e), 0);
    EXPECT_EQ(e->exprText.substr(0, 41),
              "TRIM(CUST->NAME) + '\xB7"
              "and\xB7' + [Mixed\xB7"
              "Case]");
    // The stored text compiles to the same code.
    EXPECT_EQ(m.compile(e->exprText).code, e->code);
}

TEST_F(FieldDefinitionTest, CircularDefinitionsAreRefused) {
    FieldEntry* a = nullptr;
    ASSERT_EQ(define("A", "AMOUNT", &a), 0);
    ASSERT_EQ(define("B", "A + 1"), 0);
    std::vector<std::uint8_t> before = a->code;
    EXPECT_EQ(define("A", "B + 1", &a), kErrCircular);
    EXPECT_EQ(lastNameInError, "B");
    EXPECT_EQ(definitionErrorMessage(kErrCircular, lastNameInError), "Circular calculations. Cannot evaluate B");
    EXPECT_EQ(a->code, before);  // the failed prepare restored the entry
    // A calculation may refer to itself.
    EXPECT_EQ(define("RUN", "RUN + 1"), 0);
}

TEST_F(FieldDefinitionTest, TypeChangesOfUsedFieldsAreChecked) {
    FieldEntry* c = nullptr;
    ASSERT_EQ(define("C", "AMOUNT", &c), 0);
    // Totaled.
    FieldEntry* t = m.model.AddFieldEntry();
    t->name = "TOT";
    t->kindFlags = kKfTotal;
    t->sourceIndex = m.model.GetFieldIndex(c);
    t->tableSlot = 255;
    EXPECT_EQ(define("C", "CUST->NAME", &c), kErrTypeTotaled);
    t->sourceIndex = -1;
    // Used by the query.
    exprState(m.model).queryEntry = m.model.GetFieldIndex(c);
    EXPECT_EQ(define("C", "CUST->NAME", &c), kErrTypeUsedInQuery);
    exprState(m.model).queryEntry = -1;
    EXPECT_EQ(c->valueType(), kFfNumeric);
    EXPECT_EQ(define("C", "CUST->NAME", &c), 0);
    EXPECT_EQ(c->valueType(), 0u);
}

TEST_F(FieldDefinitionTest, UsesOfTheFieldElsewhereAreChecked) {
    FieldEntry* c = nullptr;
    ASSERT_EQ(define("C", "AMOUNT", &c), 0);
    int index = m.model.GetFieldIndex(c);
    FieldUseQueries& uses = fieldUseQueries(m.model);
    uses.isSortOrGroupField = [index](int i) { return i == index; };
    struct Case {
        const char* text;
        int code;
    } cases[] = {
        {"PAGENO() + AMOUNT", kErrSortPageNumber}, {"RECNO()", kErrSortRecordNumber}, {"NOTES", kErrSortMemo},
        {"PREVIOUS(AMOUNT)", kErrSortPrevious},    {"C + 1", kErrSortSelfReference},  {"AMOUNT * 2", 0},
    };
    for (const auto& k : cases) EXPECT_EQ(define("C", k.text, &c), k.code) << k.text;
    uses.isSortOrGroupField = nullptr;

    // A linking field.
    m.model.Slot(1)->linkField = index;
    EXPECT_EQ(define("C", "PAGENO()", &c), kErrLinkPageNumber);
    EXPECT_EQ(define("C", "RECNO()", &c), kErrLinkRecordNumber);
    m.model.Slot(1)->linkField = 0;
    uses.isUsedByQuery = [index](int i) { return i == index; };
    EXPECT_EQ(define("C", "PAGENO()", &c), kErrQueryPageNumber);
    EXPECT_EQ(define("C", "RECNO() * 2", &c), kErrQueryRecordNumber);
    uses.isUsedByQuery = nullptr;
}

// A calculation the report's stored query compares becomes QUERY() only
// by refusal: the query's text would be made from the query that reads it.
TEST_F(FieldDefinitionTest, ACalculationTheStoredQueryUsesCannotBecomeQuery) {
    FieldEntry* c = nullptr;
    ASSERT_EQ(define("C", "\"x\"", &c), 0);
    const auto index = static_cast<std::uint8_t>(m.model.GetFieldIndex(c));
    // C not equal to "x"
    ASSERT_TRUE(m.model.query.code.assign({0x20, index, 0, 0, 0, 2, '"', 'x', 0, '*', 0}));
    EXPECT_EQ(define("C", "QUERY()", &c), kErrQueryInQuery);
    EXPECT_EQ(c->exprText.substr(0, 3), "\"x\"");
    m.model.query.code.assign({});
    EXPECT_EQ(define("C", "QUERY()", &c), 0);
}

// A definition refused for its use of QUERY() leaves the calculation as it
// was: still a subject for the query and readable by other calculations.
TEST_F(FieldDefinitionTest, ARefusedQueryDefinitionLeavesTheCalculationAsItWas) {
    FieldEntry* c = nullptr;
    ASSERT_EQ(define("C", "\"x\"", &c), 0);
    EXPECT_EQ(define("C", "IIF(AMOUNT > 1, QUERY(), QUERY())", &c), kErrIllegalQuery);
    EXPECT_EQ(c->useFlags & 0x8u, 0u);
    EXPECT_EQ(define("D", "C + \"y\""), 0);
}

TEST_F(FieldDefinitionTest, AffectedDefinitionsAreCountedAndCancelRestoresThem) {
    FieldEntry* base = nullptr;
    ASSERT_EQ(define("BASE", "AMOUNT", &base), 0);
    ASSERT_EQ(define("U1", "BASE + 1"), 0);
    ASSERT_EQ(define("U2", "BASE * 2"), 0);
    ASSERT_EQ(define("U3", "U1 + U2"), 0);
    ASSERT_EQ(define("KEEP", "STR(BASE)"), 0);
    const auto u1 = byName("U1")->code, u3 = byName("U3")->code;

    FieldDefinitionRequest req;
    req.kind = DefCalculation;
    req.name = "BASE";
    req.expression = "DUE";
    req.entry = base;
    int affected = -1;
    ASSERT_EQ(prepareFieldDefinition(m.model, req, affected), 0);
    // U1, U2 and KEEP stop compiling (STR takes no date); U3 still compiles
    // over U1 and U2, whose types stay as they are.
    EXPECT_EQ(affected, 3);
    cancelFieldDefinition(m.model, req);
    EXPECT_EQ(base->valueType(), kFfNumeric);
    EXPECT_EQ(byName("U1")->code, u1);
    EXPECT_EQ(byName("U3")->code, u3);

    ASSERT_EQ(prepareFieldDefinition(m.model, req, affected), 0);
    applyFieldDefinition(m.model, req);
    EXPECT_EQ(base->valueType(), kFfDate);
    EXPECT_TRUE(byName("U1")->code.empty());  // must be edited before a run
    EXPECT_TRUE(byName("KEEP")->code.empty());
    EXPECT_FALSE(byName("U3")->code.empty());
}

TEST_F(FieldDefinitionTest, RenameThroughADefinitionRewritesItsUsers) {
    FieldEntry* total = nullptr;
    ASSERT_EQ(define("TOTAL", "AMOUNT * 2", &total), 0);
    ASSERT_EQ(define("USER", "TOTAL + 1"), 0);
    ASSERT_EQ(define("GRAND", "AMOUNT * 2", &total), 0);
    std::string text = byName("USER")->exprText;
    EXPECT_EQ(text.substr(0, 9), "GRAND + 1");

    // A parameter's validation and a total's condition follow the rename too.
    FieldEntry* p = nullptr;
    ASSERT_EQ(define("P", "6", &p, DefParameter), 0);
    ASSERT_EQ(define("", "P < GRAND", &p, DefValidation), 0);
    FieldEntry* t = m.model.AddFieldEntry();
    t->name = "TOT";
    t->kindFlags = kKfTotal;
    t->sourceIndex = m.amount;
    t->tableSlot = 255;
    ASSERT_EQ(define("", "GRAND > 10", &t, DefTotalCondition), 0);
    ASSERT_EQ(define("NET", "AMOUNT * 2", &total), 0);
    ASSERT_NE(validationSlot(m.model, p), nullptr);
    EXPECT_EQ(validationSlot(m.model, p)->text.substr(0, 8), "P < NET ");
    EXPECT_EQ(t->totalCondText.substr(0, 9), "NET > 10 ");
}

TEST_F(FieldDefinitionTest, ParametersConditionsAndChecks) {
    EXPECT_EQ(define("P", "2*3", nullptr, DefParameter), kErrDefaultNotConstant);
    FieldEntry* p = nullptr;
    ASSERT_EQ(define("P", "6", &p, DefParameter), 0);
    EXPECT_TRUE(p->optionFlags & 0x10);
    EXPECT_EQ(define("P", "-6", &p, DefParameter), 0);

    FieldEntry* t = m.model.AddFieldEntry();
    t->name = "TOT";
    t->kindFlags = kKfTotal;
    t->sourceIndex = m.amount;
    t->tableSlot = 255;
    EXPECT_EQ(define("", "NOTES", &t, DefTotalCondition), kErrConditionMemo);
    ASSERT_EQ(define("", "AMOUNT > 10", &t, DefTotalCondition), 0);
    EXPECT_FALSE(t->totalCondCode.empty());
    ASSERT_EQ(define("", "", &t, DefTotalCondition), 0);
    EXPECT_TRUE(t->totalCondCode.empty());
    EXPECT_TRUE(t->totalCondText.empty());

    FieldDefinitionRequest check;
    check.kind = DefCalculation;
    check.name = "X";
    check.expression = "AMOUNT +";
    EXPECT_EQ(checkFieldDefinition(m.model, check), kErrSyntax);
    EXPECT_EQ(check.errorPosition, 8);
    check.expression = "AMOUNT + 1";
    std::size_t before = m.model.fieldCount();
    EXPECT_EQ(checkFieldDefinition(m.model, check), 0);
    EXPECT_EQ(m.model.fieldCount(), before);
}

// A link field may change type only where the link can still compare its
// keys: an ordinary link refuses a change between character and a number
// or date, a record-number link refuses every change, a scan takes any.
// An accepted change gives the link the key type of the new result.
TEST_F(FieldDefinitionTest, LinkFieldTypeChangesAndKeyTypes) {
    FieldEntry* c = nullptr;
    ASSERT_EQ(define("C", "AMOUNT", &c), 0);
    TableSlot* ord = m.model.Slot(1);
    ord->linkField = m.model.GetFieldIndex(c);
    struct Case {
        std::uint8_t relation;
        const char* text;
        int code;
        char key;  // the link's key type afterwards (0: none given yet)
    } cases[] = {
        {0, "CUST->NAME", kErrTypeLinking, 0},  // number to character, ordinary link
        {0, "DUE", 0, 'D'},                     // number to date: both keyed
        {0, "AMOUNT", 0, 'N'},
        {kRelScan, "CUST->NAME", 0, 'C'},  // a scan compares no key
        {kRelScan, "AMOUNT", 0, 'N'},
        {kRelScan | kRelRecordNumber, "DUE", kErrTypeLinking, 'N'},
        {0, "AMOUNT * 2", 0, 'N'},  // no type change: key type kept
    };
    for (const auto& k : cases) {
        ord->relationFlags = k.relation;
        EXPECT_EQ(define("C", k.text, &c), k.code) << k.text;
        EXPECT_EQ(linkKeyType(m.model, 1), k.key) << k.text;
    }
    EXPECT_EQ(c->valueType(), kFfNumeric);
    ord->linkField = 0;
    ord->relationFlags = kRelScan;
}

// A total-derived calculation that the query reads may not become a
// running-total query while the report has pre-processed totals; a grand
// Count or Sum is always allowed, and the query code's own hook decides
// when it is there.
TEST_F(FieldDefinitionTest, RunningTotalQueryCheck) {
    auto addTotal = [&](const char* name, std::uint8_t kind, std::uint8_t level, bool pre) {
        FieldEntry* t = m.model.AddFieldEntry();
        t->name = name;
        t->kindFlags = std::uint8_t(kKfTotal | (pre ? kKfPreTotal : 0));
        t->totalKind = kind;
        t->totalLevel = level;
        t->sourceIndex = m.amount;
        t->tableSlot = 255;
        t->fieldFlags = kFfNumeric;
        return t;
    };
    addTotal("GROUPSUM", 1, 0, false);
    addTotal("GRANDSUM", 1, 255, false);
    addTotal("GRANDMAX", 4, 255, false);
    FieldEntry* c = nullptr;
    ASSERT_EQ(define("C", "1", &c), 0);
    const int index = m.model.GetFieldIndex(c);
    FieldUseQueries& uses = fieldUseQueries(m.model);
    uses.isUsedByQuery = [index](int i) { return i == index; };

    // No pre-processed totals: every query on running totals is valid.
    EXPECT_EQ(define("C", "GROUPSUM * 2", &c), 0);
    addTotal("PRE", 1, 0, true);
    EXPECT_EQ(define("C", "GROUPSUM * 3", &c), kErrRunningTotalChange);
    EXPECT_EQ(define("C", "GRANDMAX * 2", &c), kErrRunningTotalChange);
    EXPECT_EQ(define("C", "GRANDSUM * 2", &c), 0);
    EXPECT_EQ(define("C", "PRE * 2", &c), 0);
    EXPECT_EQ(c->exprText.substr(0, 7), "PRE * 2");
    uses.breaksRunningTotalQuery = [](int) { return false; };
    EXPECT_EQ(define("C", "GROUPSUM * 3", &c), 0);
    uses.breaksRunningTotalQuery = nullptr;
    uses.isUsedByQuery = nullptr;
}

// When a calculation moves to another table, texts that name it through
// the old table's alias take the new one, and still compile.
TEST_F(FieldDefinitionTest, MovedCalculationKeepsItsQualifiedUsers) {
    FieldEntry* x = nullptr;
    ASSERT_EQ(define("X", "ORD->QTY", &x), 0);
    ASSERT_EQ(x->tableSlot, 1);
    FieldEntry* y = nullptr;
    ASSERT_EQ(define("Y", "ORD->X + 1", &y), 0);
    ASSERT_EQ(define("X", "AMOUNT", &x), 0);
    EXPECT_EQ(x->tableSlot, 0);
    EXPECT_EQ(y->exprText.substr(0, 12), "CUST->X + 1 ");
    EXPECT_FALSE(y->code.empty());
}

// A shorter character result is measured again in the calculations that
// join it, down the whole chain, without touching their own formats.
TEST_F(FieldDefinitionTest, CharacterUsersAreMeasuredAgain) {
    auto length = [](const FieldEntry* e) { return e->resultSizeLow + 256 * e->resultSizeHigh; };
    FieldEntry* base = nullptr;
    ASSERT_EQ(define("BASE", "CUST->NAME", &base), 0);
    FieldEntry* mid = nullptr;
    ASSERT_EQ(define("MID", "BASE + 'x'", &mid), 0);
    FieldEntry* top = nullptr;
    ASSERT_EQ(define("TOP", "MID + 'yz'", &top), 0);
    EXPECT_EQ(length(mid), 21);
    EXPECT_EQ(length(top), 23);
    top->displayWidth = 40;  // the user's own width
    ASSERT_EQ(define("BASE", "SUBSTR(CUST->NAME, 1, 5)", &base), 0);
    EXPECT_EQ(length(mid), 6);
    EXPECT_EQ(length(top), 8);
    EXPECT_EQ(top->displayWidth, 40);
}

TEST_F(FieldDefinitionTest, LinkFieldsAreValidRefusesWhatCannotBeAKey) {
    TableSlot* ord = m.model.Slot(1);
    struct Case {
        int field;
        bool valid;
    } cases[] = {{m.name, true}, {m.amount, true}, {m.due, true}, {m.paid, false}, {m.notes, false}};
    for (const auto& c : cases) {
        ord->linkField = c.field;
        EXPECT_EQ(linkFieldsAreValid(m.model), c.valid) << c.field;
    }
    FieldEntry* page = nullptr;
    ASSERT_EQ(define("PG", "PAGENO() + 1", &page), 0);
    ord->linkField = m.model.GetFieldIndex(page);
    EXPECT_FALSE(linkFieldsAreValid(m.model));
    ord->linkField = 0;
}

}  // namespace
}  // namespace kz::expr::test
