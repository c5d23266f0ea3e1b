// Query lines against the record model's stored query code: the bytes an
// encoding writes, every status of the check, decoding back to lines, and
// code that comes damaged from a file.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string_view>

#include "compile_fixture.h"
#include "expr/query/query_lines.h"
#include "model/query_code.h"
#include "platform/strings/string_table.h"
#include "services/calendar.h"
#include "services/number_format.h"
#include "tests/expr_compile/query_line_of.h"
#include "tests/support/test_support.h"

namespace kz::expr::test {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Writes the low byte first on any host. The cast to unsigned comes before the shift so that
// negative values keep their bit pattern: -1 becomes four 0xFF bytes.
void put32(Bytes& b, std::int32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(static_cast<std::uint32_t>(v) >> (8 * i)));
}
// Copies the double's own bytes, so unlike put32 the order follows the host. The bytes expected
// here agree with a low-byte-first layout only on a little-endian machine.
void putDouble(Bytes& b, double v) {
    std::uint8_t raw[8];
    std::memcpy(raw, &v, 8);
    b.insert(b.end(), raw, raw + 8);
}

// Pre-processed totals as a test sets them.
class FakeTotals : public QueryTotals {
public:
    int lowest = -1;
    // No field has the id -1, so by default no total counts as related to a running total or as
    // one of another level.
    int runningRelated = -1, otherLevel = -1;
    int lowestPreprocessedLevel() const override { return lowest; }
    bool isRunningTotalRelated(int id) const override { return id == runningRelated; }
    bool isOtherLevelTotal(int id) const override { return id == otherLevel; }
};

// Gives each test its own model and environment, with helpers that go through the real check,
// encoder and decoder. The stored code lives in the model, so encode, setCode and decode work on
// the same query and their order matters: decode shows whatever was stored last.
class QueryLines : public ::testing::Test {
protected:
    CompilerModel m;
    QueryEnvironment env;

    // Fixes month-first dates, which the date texts in these tests rely on both when they are read
    // and when they are written back.
    QueryLines() { env.intl.shortDate = "MM/dd/yyyy"; }

    // Takes the line by value, so what the check writes into it, such as comparedField or a
    // changed op, is lost here. Tests that look at those call ParseQueryCondition themselves.
    QueryStatus check(QueryLine l, int* position = nullptr) {
        QueryStatus status;
        // Starts at -2 because -1 is a real answer, meaning no position; a position that was never
        // set then stands out.
        int pos = -2;
        ParseQueryCondition(m.model, env, l, status, pos);
        if (position) *position = pos;
        return status;
    }
    Bytes encode(std::vector<QueryLine> lines, bool* changed = nullptr) {
        QueryEncodeError error;
        bool ch = false;
        // Failure is reported without stopping the test, so the bytes returned below may be those
        // of the earlier query.
        EXPECT_TRUE(EncodeQuery(m.model, env, lines, error, ch));
        if (changed) *changed = ch;
        // Copied out of the model, because a later encode replaces the stored code while tests
        // still compare the earlier bytes.
        const auto b = m.model.query.code.bytes();
        return Bytes(b.begin(), b.end());
    }
    // Drops the decoder's result: an empty query and malformed code both come back as no lines, so
    // callers check the size before they index.
    std::vector<QueryLine> decode() {
        std::vector<QueryLine> out;
        DecodeQueryCondition(m.model, env, out);
        return out;
    }
    // Stores bytes without the encoder, which lets a test plant code no encoding would write. A
    // failed ASSERT leaves only this helper, not the test that called it.
    void setCode(const Bytes& b) { ASSERT_TRUE(m.model.query.code.assign(b)); }
};

// The editor shows every status the check answers by its text: a missing one
// would show the bare message number.
void expectStatusText(QueryStatus s) {
    if (s == QueryStatus::Valid) return;
    EXPECT_TRUE(stringTableText(queryStatusTextId(s))) << "no text for status " << static_cast<int>(s);
}

TEST_F(QueryLines, TwoConditionsEncodeToTheStoredBytesAndDecodeBack) {
    // AMOUNT greater than 100, or the customer's NAME equal to Smith.
    const std::vector<QueryLine> lines = {line(m.amount, kQueryGreater, "100"),
                                          line(m.name, kQueryEqual, "\"Smith\"", 2)};
    Bytes want;
    // A condition is the field mark 0x20 with a four-byte id, the operator byte, one or more value
    // items and the end mark 0x2A. Here the first one takes 1 + 4 + 1 + 9 + 1 = 16 bytes.
    want.push_back(0x20);
    put32(want, m.amount);
    want.push_back(0x03);
    want.push_back(0x23);
    putDouble(want, 100);
    want.push_back(0x2A);
    // The connective comes before the field mark of the condition it joins: 0x19 stands for
    // connective 2.
    want.insert(want.end(), {0x19, 0x20});
    put32(want, m.name);
    // The text item 0x22 runs to its own NUL and is stored without quotes. The last 0 is a
    // separate byte that ends the whole code.
    want.insert(want.end(), {0x01, 0x22, 'S', 'm', 'i', 't', 'h', 0, 0x2A, 0});

    bool changed = false;
    // Zeroed so that a nonzero value afterwards can only come from the encoding.
    m.model.engine.preTotalsChanged = 0;
    EXPECT_EQ(encode(lines, &changed), want);
    EXPECT_TRUE(changed);
    EXPECT_TRUE(m.model.query.changed);
    EXPECT_NE(m.model.engine.preTotalsChanged, 0);  // totals made under the old query are stale
    EXPECT_EQ(CountQueryConditions(m.model.query.code), 2);
    // The size worked out from the lines has to match the bytes written, the closing 0 included.
    EXPECT_EQ(QueryCodeSize(m.model, env, lines), want.size());

    const auto back = decode();
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[0].connective, 0);
    EXPECT_EQ(back[0].fieldId, m.amount);
    EXPECT_EQ(back[0].op, kQueryGreater);
    EXPECT_EQ(back[0].valueText, "100");
    // -2 marks a line that compares with a value and not with a field.
    EXPECT_EQ(back[0].comparedField, -2);
    EXPECT_EQ(back[1].connective, 2);
    EXPECT_EQ(back[1].valueText, "\"Smith\"");

    // The same lines again leave the code as it was.
    m.model.query.changed = false;
    encode(lines, &changed);
    EXPECT_FALSE(changed);
    EXPECT_FALSE(m.model.query.changed);
}

TEST_F(QueryLines, NoLinesMeanNoCode) {
    // Stores a query first, so that encoding no lines has something to remove and reports a
    // change.
    encode({line(m.amount, kQueryEqual, "1")});
    bool changed = false;
    EXPECT_TRUE(encode({}, &changed).empty());
    EXPECT_TRUE(changed);
    EXPECT_EQ(CountQueryConditions(m.model.query.code), 0);
    // Begins with three lines to show that the decoder empties the list it is given. It also
    // returns false here, so false alone does not mean damaged code.
    std::vector<QueryLine> out(3);
    EXPECT_FALSE(DecodeQueryCondition(m.model, env, out));
    EXPECT_TRUE(out.empty());
}

// The text the editor shows for each status the check can answer. The
// switch names every status: a new one fails to build here until its text
// is given, and the test below then fails until the string table has it.
std::string_view statusText(QueryStatus s) {
    switch (s) {
    case QueryStatus::Valid: return {};
    case QueryStatus::FieldMissing: return "Field is missing";
    case QueryStatus::UnterminatedString: return "Unterminated string";
    case QueryStatus::NeedsQualifier: return "Field name must be qualified";
    case QueryStatus::NumberRequired: return "Numeric value required";
    case QueryStatus::TextRequired: return "Character string required";
    case QueryStatus::DateRequired: return "Date required";
    case QueryStatus::InvalidDate: return "Invalid date value";
    case QueryStatus::QueryFunction: return "Invalid use of QUERY function";
    case QueryStatus::TypesDiffer: return "Field types do not match";
    case QueryStatus::LogicalRequired: return "Logical value required";
    case QueryStatus::InvalidValue: return "Invalid value";
    case QueryStatus::FieldInRange: return "Cannot use a field in a range";
    case QueryStatus::FieldInList: return "Cannot use a field in a list";
    case QueryStatus::SingleValue: return "Single value required";
    case QueryStatus::FieldNotAllowed: return "Field name is not allowed in a range or list";
    case QueryStatus::RangeNeedsTwo: return "Range must contain two items";
    case QueryStatus::EmptyInRange: return "Cannot use an empty value in range";
    case QueryStatus::RangeOrder: return "Range out of order";
    case QueryStatus::ListNeedsTwo: return "List must contain at least two items";
    case QueryStatus::Unbalanced: return "Unbalanced parentheses";
    case QueryStatus::RecordNumberField: return "Cannot query on composite record number field";
    case QueryStatus::PageNumberField: return "Cannot query on page number field";
    case QueryStatus::RunningTotal: return "Cannot query on running total if any totals are pre-processed";
    case QueryStatus::OtherLevelTotal: return "Can query only on highest level pre-processed totals";
    case QueryStatus::InvalidTotalQuery: return "Invalid running total query";
    case QueryStatus::Wildcards: return "Wildcard characters not allowed";
    case QueryStatus::DateTimeRequired: return "Datetime required";
    case QueryStatus::TimeRequired: return "Time required";
    }
    // Reached for numbers that name no status. The loop in the test below casts such numbers on
    // purpose and skips them by their empty text.
    return {};
}

// Walks the status numbers and not a list of names, so a status added within 1 to 40 is picked up
// as soon as statusText knows it.
TEST(QueryStatusTexts, EveryStatusShowsItsOwnText) {
    int statuses = 0;
    for (int n = 1; n <= 40; ++n) {
        const auto s = static_cast<QueryStatus>(n);
        const std::string_view want = statusText(s);
        if (want.empty()) continue;  // no status of that number
        ++statuses;
        const auto text = stringTableText(queryStatusTextId(s));
        ASSERT_TRUE(text) << "status " << n << " (message " << queryStatusTextId(s) << ") has no text";
        EXPECT_EQ(*text, want) << "status " << n;
    }
    // Guards the loop itself: a status numbered above 40 would be passed over in silence, and so
    // would one with an empty text. The count covers the statuses other than Valid and has to grow
    // with each new one.
    EXPECT_EQ(statuses, 28);
    // The two the table holds for the editor's own checks.
    EXPECT_EQ(stringTableText(911).value_or(""), "Cannot compare a memo field to another field");
    EXPECT_EQ(stringTableText(927).value_or(""), "Range or list value is too long");
}

TEST_F(QueryLines, EveryStatusOfTheCheck) {
    // recno and page are kept while more calculations are added and are read again in the table
    // below, so entries must keep their address as the model grows.
    FieldEntry* recno = m.model.GetFieldEntry(m.addCalculation("RECNUM"));
    recno->fieldFlags |= kFfRecordNumberDepend;
    FieldEntry* page = m.model.GetFieldEntry(m.addCalculation("PAGENUM"));
    page->fieldFlags |= kFfPageDepend;
    const int usesQuery = m.addCalculation("PICKED");
    // The same bit the compiler takes as a sign that the field's code calls QUERY(). It is refused
    // both as the queried field and as an operand.
    m.model.GetFieldEntry(usesQuery)->useFlags |= 0x08;
    const int groupTotal = m.addCalculation("GRPSUM");
    m.model.GetFieldEntry(groupTotal)->kindFlags |= kKfTotal;
    m.model.GetFieldEntry(groupTotal)->totalKind = 1;
    // The level decides whether a total may be an operand: AMOUNT compared with GRPSUM at level 0
    // is an invalid total query, while ALLSUM at level 255 is valid.
    m.model.GetFieldEntry(groupTotal)->totalLevel = 0;
    const int reportTotal = m.addCalculation("ALLSUM");
    m.model.GetFieldEntry(reportTotal)->kindFlags |= kKfTotal;
    m.model.GetFieldEntry(reportTotal)->totalKind = 1;
    m.model.GetFieldEntry(reportTotal)->totalLevel = 255;

    struct Case {
        int field;
        std::uint8_t op;
        const char* text;
        QueryStatus status;
        // Offset into the value text, counted from 0, or -1 when the complaint is about the value
        // as a whole. In the list of two datetimes the first literal fills 0 to 17 and the comma
        // is at 18, so the bad date is reported at 19.
        int position;
    };
    // Several rows fix which error wins. {02/30/2020} against a number field asks for a number and
    // does not complain about the date, and a misplaced field in a range is reported as such
    // although its type fits. The same status may come with or without a position: 5 for a logical
    // field gives -1, TRUE for a number field gives 0.
    const Case cases[] = {
        {m.amount, kQueryEqual, "100", QueryStatus::Valid, -1},
        {m.amount, kQueryEqual, "-2.5", QueryStatus::Valid, -1},
        {m.name, kQueryEqual, "", QueryStatus::Valid, -1},  // an empty value of the field's type
        {m.amount, kQueryEqual, "ALLSUM", QueryStatus::Valid, -1},
        {m.amount, kQueryInRange, "5,10", QueryStatus::Valid, -1},
        {m.name, kQueryInRange, "\"ADAMS\",\"baker\"", QueryStatus::Valid, -1},
        {m.name, kQueryInList, "\"A\",\"B\",\"C\"", QueryStatus::Valid, -1},
        {m.name, kQueryEqual, "\"SM*\"", QueryStatus::Valid, -1},
        {m.paid, kQueryEqual, "TRUE", QueryStatus::Valid, -1},
        {m.due, kQueryInRange, "{01/31/2020},{02/01/2020}", QueryStatus::Valid, -1},
        {m.due, kQueryEqual, "{}", QueryStatus::Valid, -1},
        {m.due, kQueryEqual, "{12/25/*}", QueryStatus::Valid, -1},
        {m.stamp, kQueryGreater, "{01/31/2020 10:15}", QueryStatus::Valid, -1},
        {m.clock, kQueryLess, "{10:15}", QueryStatus::Valid, -1},
        {-1, kQueryEqual, "1", QueryStatus::FieldMissing, -1},
        {m.name, kQueryEqual, "\"Smith", QueryStatus::UnterminatedString, -1},
        {m.qty, kQueryEqual, "NAME", QueryStatus::NeedsQualifier, 0},
        {m.amount, kQueryEqual, "\"x\"", QueryStatus::NumberRequired, -1},
        {m.name, kQueryEqual, "5", QueryStatus::TextRequired, -1},
        {m.due, kQueryEqual, "5", QueryStatus::DateRequired, -1},
        {m.due, kQueryEqual, "{02/30/2020}", QueryStatus::InvalidDate, 0},
        {m.stamp, kQueryInList, "{01/01/2020 10:00},{02/30/2020 10:00}", QueryStatus::InvalidDate, 19},
        {m.amount, kQueryEqual, "{02/30/2020}", QueryStatus::NumberRequired, -1},
        {usesQuery, kQueryEqual, "1", QueryStatus::QueryFunction, -1},
        {m.amount, kQueryEqual, "PICKED", QueryStatus::QueryFunction, 0},
        {m.amount, kQueryEqual, "DUE", QueryStatus::TypesDiffer, 0},
        {m.paid, kQueryEqual, "5", QueryStatus::LogicalRequired, -1},
        {m.amount, kQueryEqual, "TRUE", QueryStatus::LogicalRequired, 0},
        {m.amount, kQueryEqual, "5 6", QueryStatus::InvalidValue, 2},
        {m.amount, kQueryEqual, "-\"x\"", QueryStatus::InvalidValue, 1},
        {m.amount, kQueryEqual, "1e18", QueryStatus::InvalidValue, 0},
        {m.amount, kQueryInRange, "QTY,5", QueryStatus::FieldInRange, 0},
        {m.amount, kQueryInList, "5,QTY", QueryStatus::FieldInList, 2},
        {m.amount, kQueryEqual, "5,6", QueryStatus::SingleValue, -1},
        {m.paid, kQueryEqual, "TRUE FALSE", QueryStatus::SingleValue, -1},
        {m.amount, kQueryInRange, "5", QueryStatus::RangeNeedsTwo, -1},
        {m.amount, kQueryInRange, "1,2,3", QueryStatus::RangeNeedsTwo, -1},
        {m.amount, kQueryGreater, "", QueryStatus::EmptyInRange, -1},
        {m.amount, kQueryInRange, "5,", QueryStatus::EmptyInRange, -1},
        {m.amount, kQueryInRange, "10,5", QueryStatus::RangeOrder, -1},
        {m.amount, kQueryInRange, "-1,-5", QueryStatus::RangeOrder, -1},
        {m.name, kQueryInRange, "\"baker\",\"ADAMS\"", QueryStatus::RangeOrder, -1},
        {m.due, kQueryInRange, "{02/01/2020},{01/31/2020}", QueryStatus::RangeOrder, -1},
        {m.amount, kQueryInList, "5", QueryStatus::ListNeedsTwo, -1},
        {recno->listIndex, kQueryEqual, "1", QueryStatus::RecordNumberField, -1},
        {page->listIndex, kQueryEqual, "1", QueryStatus::PageNumberField, -1},
        {m.amount, kQueryEqual, "PAGENUM", QueryStatus::PageNumberField, 0},
        {m.amount, kQueryEqual, "GRPSUM", QueryStatus::InvalidTotalQuery, 0},
        {m.name, kQueryGreater, "\"SM*\"", QueryStatus::Wildcards, -1},
        {m.stamp, kQueryEqual, "5", QueryStatus::DateTimeRequired, -1},
        {m.clock, kQueryEqual, "\"x\"", QueryStatus::TimeRequired, -1},
    };
    for (const Case& c : cases) {
        int position = -2;
        EXPECT_EQ(check(line(c.field, c.op, c.text), &position), c.status)
            << c.field << " " << int(c.op) << " " << c.text;
        EXPECT_EQ(position, c.position) << c.text;
        expectStatusText(c.status);
    }

    // A field operand becomes the line's compared field.
    QueryLine l = line(m.amount, kQueryEqual, "QTY");
    QueryStatus s;
    int pos;
    EXPECT_TRUE(ParseQueryCondition(m.model, env, l, s, pos));
    EXPECT_EQ(l.comparedField, m.qty);

    // The range's strings stay behind for the compiler.
    check(line(m.name, kQueryInRange, "\"ADAMS\",\"baker\""));
    // The bounds are kept without their quotes and in the case they were typed.
    EXPECT_EQ(m.model.query.rangeLow, "ADAMS");
    EXPECT_EQ(m.model.query.rangeHigh, "baker");
}

TEST_F(QueryLines, PreprocessedTotalsGiveWarnings) {
    FakeTotals totals;
    // The environment holds a pointer to this local object, so it is good for checks made inside
    // this test only.
    env.totals = &totals;
    const int running = m.addCalculation("RUNSUM");
    const int otherLevel = m.addCalculation("LVLSUM");
    const int lowestLevel = m.addCalculation("LOWSUM");
    // All three start as pre-processed totals of level 1. The lines below then take the flag from
    // one and move another to level 0, which leaves LOWSUM as the one that fits the lowest level
    // 1.
    for (int id : {running, otherLevel, lowestLevel}) {
        FieldEntry* e = m.model.GetFieldEntry(id);
        e->kindFlags |= kKfTotal | kKfPreTotal;
        e->totalKind = 1;
        e->totalLevel = 1;
    }
    // The cast is needed because ~ widens the flag to int before the narrower field is masked.
    m.model.GetFieldEntry(running)->kindFlags &= static_cast<std::uint8_t>(~kKfPreTotal);
    m.model.GetFieldEntry(otherLevel)->totalLevel = 0;
    totals.lowest = 1;
    totals.runningRelated = running;
    totals.otherLevel = otherLevel;

    EXPECT_EQ(check(line(running, kQueryEqual, "1")), QueryStatus::RunningTotal);
    EXPECT_EQ(check(line(otherLevel, kQueryEqual, "1")), QueryStatus::OtherLevelTotal);
    EXPECT_EQ(check(line(lowestLevel, kQueryEqual, "1")), QueryStatus::Valid);
    EXPECT_EQ(check(line(m.amount, kQueryEqual, "RUNSUM")), QueryStatus::RunningTotal);
    EXPECT_EQ(check(line(m.amount, kQueryEqual, "LVLSUM")), QueryStatus::OtherLevelTotal);
    EXPECT_EQ(check(line(m.amount, kQueryEqual, "LOWSUM")), QueryStatus::Valid);
    // An error outranks the warning.
    EXPECT_EQ(check(line(running, kQueryGreater, "")), QueryStatus::EmptyInRange);

    // The whole query: the first error wins, else the first warning.
    std::vector<QueryLine> lines = {line(m.amount, kQueryEqual, "1"), line(otherLevel, kQueryEqual, "1", 1),
                                    line(running, kQueryEqual, "1", 1)};
    QueryStatus status;
    int index = -1;
    // A warning makes the whole query fail as well. The lines at 1 and 2 both carry one, and the
    // earlier is reported.
    EXPECT_FALSE(ValidateQuery(m.model, env, lines, status, index));
    EXPECT_EQ(status, QueryStatus::OtherLevelTotal);
    EXPECT_EQ(index, 1);
    // The new line at index 3 has an error. It is reported ahead of the warnings at 1 and 2, so
    // the check can't stop at the first line that is not valid.
    lines.push_back(line(m.amount, kQueryInRange, "5", 1));
    EXPECT_FALSE(ValidateQuery(m.model, env, lines, status, index));
    EXPECT_EQ(status, QueryStatus::RangeNeedsTwo);
    EXPECT_EQ(index, 3);
    for (QueryStatus s : {QueryStatus::RunningTotal, QueryStatus::OtherLevelTotal}) expectStatusText(s);
}

TEST_F(QueryLines, BracketsMustBalance) {
    std::vector<QueryLine> lines = {line(m.amount, kQueryEqual, "1"), line(m.qty, kQueryEqual, "2", 2)};
    // Two opened and one closed leave one bracket open at the end; the index reported is 0.
    lines[0].openBrackets = 2;
    lines[1].closeBrackets = 1;
    QueryStatus status;
    int index = -1;
    EXPECT_FALSE(ValidateQuery(m.model, env, lines, status, index));
    EXPECT_EQ(status, QueryStatus::Unbalanced);
    EXPECT_EQ(index, 0);
    expectStatusText(status);
    lines[1].closeBrackets = 2;
    EXPECT_TRUE(ValidateQuery(m.model, env, lines, status, index));

    // A closing bracket before its opening one does not balance either.
    lines[0].openBrackets = 0;
    // The totals match here, one closed and one opened, so comparing sums would accept it. The
    // depth has to be followed line by line, and it falls to -1 after the first.
    lines[0].closeBrackets = 1;
    lines[1].openBrackets = 1;
    lines[1].closeBrackets = 0;
    EXPECT_FALSE(ValidateQuery(m.model, env, lines, status, index));
    EXPECT_EQ(status, QueryStatus::Unbalanced);

    // Brackets survive the stored code.
    lines = {line(m.amount, kQueryEqual, "1"), line(m.qty, kQueryEqual, "2", 1)};
    lines[0].openBrackets = 2;
    lines[1].closeBrackets = 2;
    encode(lines);
    const auto back = decode();
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[0].openBrackets, 2);
    EXPECT_EQ(back[1].closeBrackets, 2);
}

TEST_F(QueryLines, EmptyValuesEncodeByTheFieldsType) {
    struct Case {
        int field;
        Bytes item;
    };
    // An empty value is stored as a full item of the field's type, holding a blank mark where the
    // value would be. A number still takes 9 bytes, a date 5 and a datetime 13.
    Bytes blankNumber = {0x23};
    putDouble(blankNumber, kz::blankNumber());
    Bytes blankDate = {0x24};
    put32(blankDate, kQueryBlankDate);
    Bytes blankStamp = {0x30};
    put32(blankStamp, kQueryBlankDate);
    putDouble(blankStamp, kz::blankNumber());
    // CLOCK shares the number item, since a time is stored as a double; text and memo fields
    // differ in their lead byte, 0x22 against 0x26.
    const Case cases[] = {
        {m.name, {0x22, 0}}, {m.notes, {0x26, 0}}, {m.amount, blankNumber}, {m.clock, blankNumber},
        {m.paid, {0x25, 0}}, {m.due, blankDate},   {m.stamp, blankStamp},
    };
    for (const Case& c : cases) {
        for (const char* text : {"", "\"\"", "{}"}) {
            // Each spelling of empty is tried only where it fits the type: braces for date,
            // datetime and time fields, quotes for text and memo fields, and no text at all for
            // every field listed.
            if (std::string_view(text) == "{}" && c.field != m.due && c.field != m.stamp && c.field != m.clock)
                continue;
            if (std::string_view(text) == "\"\"" && c.field != m.name && c.field != m.notes) continue;
            EXPECT_EQ(check(line(c.field, kQueryEqual, text)), QueryStatus::Valid) << c.field << text;
            const Bytes code = encode({line(c.field, kQueryEqual, text)});
            // Six bytes of field mark, id and operator come before the item, and the end mark and
            // closing 0 follow it. The size is asserted first because the slice below would
            // otherwise run outside the code.
            ASSERT_GE(code.size(), 6u + c.item.size() + 2);
            EXPECT_EQ(Bytes(code.begin() + 6, code.end() - 2), c.item) << c.field << " " << text;
            // The size counts the lead byte along with the value.
            EXPECT_EQ(EmptyQueryValueSize(m.model.GetFieldEntry(c.field)->valueType()), c.item.size());
        }
    }
    // A list with an empty item in the middle.
    const Bytes code = encode({line(m.amount, kQueryInList, "1,,2")});
    // Three number items of 9 bytes make 27, so the empty one in the middle takes as much room as
    // the others.
    EXPECT_EQ(code.size(), 6u + 27 + 2);
}

TEST_F(QueryLines, DecodeEncodeDecodeIsStable) {
    std::vector<QueryLine> lines = {
        line(m.amount, kQueryInRange, "-2.5,1000000"),
        line(m.name, kQueryInList, "\"O'Brien\",\"SM*\"", 1),
        line(m.notes, kQueryEqual, "\"long text\"", 2),
        line(m.paid, kQueryNotEqual, "FALSE", 1),
        line(m.due, kQueryInRange, "{01/31/2020},{02/01/2020}", 1),
        line(m.due, kQueryNotEqual, "{12/25/*}", 2),
        line(m.stamp, kQueryGreater, "{01/31/2020 10:15:30}", 2),
        line(m.clock, kQueryLess, "{10:15}", 1),
        line(m.amount, kQueryEqual, "QTY", 1),
        line(m.qty, kQueryEqual, "", 1),
    };
    QueryStatus status;
    int index;
    ASSERT_TRUE(ValidateQuery(m.model, env, lines, status, index)) << index << " " << int(status);
    const Bytes first = encode(lines);
    auto decoded = decode();
    ASSERT_EQ(decoded.size(), lines.size());
    // Index 8 is the line comparing AMOUNT with QTY, whose operand was stored as a field id and
    // has to come back as one.
    EXPECT_EQ(decoded[8].comparedField, m.qty);
    // Decoded text has to pass the same check as typed text, or a stored query could be opened in
    // the editor but not accepted again.
    ASSERT_TRUE(ValidateQuery(m.model, env, decoded, status, index))
        << index << " " << int(status) << " " << decoded[index].valueText;
    const Bytes second = encode(decoded);
    EXPECT_EQ(second, first);
    const auto again = decode();
    ASSERT_EQ(again.size(), decoded.size());
    for (std::size_t i = 0; i < again.size(); ++i) EXPECT_EQ(again[i].valueText, decoded[i].valueText) << i;
}

TEST_F(QueryLines, DecodedValueTexts) {
    // Wraps bare item bytes into a single stored condition and returns its decoded value text.
    // Anything other than exactly one line gives a marker text, so bad bytes show up as a failed
    // comparison and not as an index out of range.
    auto one = [&](const Bytes& items, int field, std::uint8_t op = kQueryEqual) {
        Bytes code = {0x20};
        put32(code, field);
        code.push_back(op);
        code.insert(code.end(), items.begin(), items.end());
        code.insert(code.end(), {0x2A, 0});
        setCode(code);
        const auto lines = decode();
        return lines.size() == 1 ? lines[0].valueText : std::string("<malformed>");
    };
    auto text = [](std::string_view s) {
        Bytes b = {0x22};
        b.insert(b.end(), s.begin(), s.end());
        b.push_back(0);
        return b;
    };
    Bytes number = {0x23};
    putDouble(number, 1234.5);
    Bytes negative = {0x23};
    putDouble(negative, -7);
    Bytes partial = {0x24};
    // A pattern replaces the day number when part of the date is a wildcard. A wild year is
    // written as * padded to four characters, a wild day as @ padded to two.
    put32(partial, static_cast<std::int32_t>(makeDatePattern(kWildYearStar, 12, 25)));
    Bytes wildDay = {0x24};
    // The year in a pattern counts from 1600, so 2020 is stored as 420.
    put32(wildDay, static_cast<std::int32_t>(makeDatePattern(2020 - 1600, 1, kWildMonthDayAt)));
    Bytes day = {0x24};
    put32(day, dayFromYmd(2020, 1, 31));
    Bytes stampNoTime = {0x30};
    put32(stampNoTime, dayFromYmd(2020, 1, 31));
    // A datetime with a blank time is written as the date alone.
    putDouble(stampNoTime, kz::blankNumber());
    Bytes unknownField = {0x20};
    put32(unknownField, -1);

    EXPECT_EQ(one(number, m.amount), "1234.5");
    EXPECT_EQ(one(negative, m.amount), "-7");
    EXPECT_EQ(one(partial, m.due), "{12/25/*   }");
    EXPECT_EQ(one(wildDay, m.due), "{01/@ /2020}");
    EXPECT_EQ(one(day, m.due), "{01/31/2020}");
    EXPECT_EQ(one(stampNoTime, m.stamp), "{01/31/2020}");
    EXPECT_EQ(one({0x25, 1}, m.paid), "True");
    EXPECT_EQ(one(unknownField, m.amount), "???");
    // The quote is chosen over all the strings of the query.
    EXPECT_EQ(one(text("Smith"), m.name), "\"Smith\"");
    EXPECT_EQ(one(text("say \"hi\""), m.name), "'say \"hi\"'");
    EXPECT_EQ(one(text("O'Brien \"the\""), m.name), "[O'Brien \"the\"]");

    // A name two tables share is written with its table's alias.
    Bytes ordName = {0x20};
    put32(ordName, m.ordName);
    EXPECT_EQ(one(ordName, m.name), "ORD->NAME");

    // Numbers are written as the expression language reads them, whatever
    // the regional decimal character or the process locale.
    kz::test::CommaDecimalLocale locale;
    // Changes the regional settings after the number was stored, so the same bytes must still give
    // a point and no thousands separator.
    env.intl.decimal = ',';
    env.intl.thousands = '.';
    EXPECT_EQ(one(number, m.amount), "1234.5");
    // Date order follows the report's short date picture.
    env.intl.shortDate = "dd.MM.yyyy";
    EXPECT_EQ(one(partial, m.due), "{25/12/*   }");
}

// Damage can reach the model because storing checks no structure: setCode has to succeed with each
// broken code, and the decoder is the one to refuse it.
TEST_F(QueryLines, DamagedCodeIsMalformedNeverReadPast) {
    Bytes good = {0x20};
    put32(good, m.amount);
    good.insert(good.end(), {0x01, 0x23});
    putDouble(good, 5);
    good.insert(good.end(), {0x2A, 0x18, 0x20});
    put32(good, m.name);
    good.insert(good.end(), {0x01, 0x22, 'A', 0, 0x2A, 0});
    // If the untouched code were not well formed, the damaged copies below could be refused for
    // some other reason than their damage.
    ASSERT_TRUE(isWellFormedQueryCode(good, m.model.fieldCount()));

    // Malformed means both a false result and no lines, so no half-decoded query is handed on.
    auto malformed = [&](Bytes code) {
        setCode(code);
        std::vector<QueryLine> out;
        return !DecodeQueryCondition(m.model, env, out) && out.empty();
    };
    EXPECT_TRUE(malformed(Bytes(good.begin(), good.begin() + 10)));  // cut inside the number
    EXPECT_TRUE(malformed(Bytes(good.begin(), good.begin() + 30)));  // cut inside the text
    Bytes noEnd = good;
    // Offsets into the first condition: mark at 0, id at 1 to 4, operator at 5, item lead byte at
    // 6, the double at 7 to 14 and the end mark at 15.
    noEnd[15] = 0x40;  // the end mark
    EXPECT_TRUE(malformed(noEnd));
    Bytes badLead = good;
    badLead[6] = 0x7F;
    EXPECT_TRUE(malformed(badLead));
    Bytes badField = good;
    put32(badField, 0);
    std::memcpy(badField.data() + 1, "\x40\x00\x00\x00", 4);  // id 64: no such field
    EXPECT_TRUE(malformed(badField));
    Bytes badOperator = good;
    badOperator[5] = 0;
    EXPECT_TRUE(malformed(badOperator));
    // Two connectives in a row, then a field mark with no id behind it.
    EXPECT_TRUE(malformed({0x18, 0x18, 0x20}));

    // Mutations of a good code decode or fail cleanly (the sanitizer build
    // catches a read past the end).
    std::mt19937 rng(15);
    int decoded = 0;
    for (int i = 0; i < 10000; ++i) {
        Bytes code = good;
        const int edits = 1 + static_cast<int>(rng() % 4);
        for (int e = 0; e < edits; ++e) {
            // Needs a code that is not empty, because a remainder by zero is undefined. The push
            // after each edit restores one byte when an erase has removed the last.
            const std::size_t at = rng() % code.size();
            switch (rng() % 3) {
            case 0: code[at] = static_cast<std::uint8_t>(rng()); break;
            case 1: code.erase(code.begin() + static_cast<std::ptrdiff_t>(at)); break;
            default: code.insert(code.begin() + static_cast<std::ptrdiff_t>(at), static_cast<std::uint8_t>(rng()));
            }
            if (code.empty()) code.push_back(0x20);
        }
        setCode(code);
        std::vector<QueryLine> out;
        // Either outcome is fine for a mutated code, but one that is accepted must give at least
        // one line.
        if (DecodeQueryCondition(m.model, env, out)) {
            ++decoded;
            EXPECT_FALSE(out.empty());
        }
        // The results are ignored: these calls also walk the damaged bytes and are here for the
        // sanitizer.
        CountQueryConditions(m.model.query.code);
        QueryQuoteString(m.model.query.code, m.model.fieldCount(), false);
    }
    // Shows that some mutations were still accepted, so the branch for decoded queries was really
    // run.
    EXPECT_GT(decoded, 0);
}

TEST_F(QueryLines, CodeOverTheLengthLimitIsRefused) {
    encode({line(m.amount, kQueryEqual, "1")});
    // Kept to prove that a refused encoding leaves the stored query as it was.
    const Bytes before(m.model.query.code.bytes().begin(), m.model.query.code.bytes().end());
    // 300 lines of long strings: far beyond the 16-bit length.
    std::vector<QueryLine> lines;
    // Each line needs a little over 1000 bytes, which adds up to more than 300,000 against the
    // 65,535 a 16-bit length can hold.
    for (int i = 0; i < 300; ++i) lines.push_back(line(m.name, kQueryEqual, "\"" + std::string(1000, 'x') + "\"", 1));
    QueryEncodeError error;
    // Starts as true so that the refused call is seen to set it to false.
    bool changed = true;
    EXPECT_FALSE(EncodeQuery(m.model, env, lines, error, changed));
    EXPECT_EQ(error, QueryEncodeError::TooLong);
    EXPECT_FALSE(changed);
    EXPECT_EQ(Bytes(m.model.query.code.bytes().begin(), m.model.query.code.bytes().end()), before);
    // Storing bytes directly has the same limit: one byte more than allowed is refused.
    EXPECT_FALSE(m.model.query.code.assign(Bytes(kMaxQueryCodeLength + 1, 0)));
}

TEST_F(QueryLines, SqlEditionNullLinesAndQuotes) {
    env.sqlEdition = true;
    QueryLine l = line(m.name, kQueryEqual, "");
    QueryStatus s;
    int pos;
    // Parsing rewrites the line here: an empty value turns equal into the null operator, with -3
    // as its compared field. The changed line is then the one passed to encode below.
    EXPECT_TRUE(ParseQueryCondition(m.model, env, l, s, pos));
    EXPECT_EQ(l.op, kQueryIsNull);
    EXPECT_EQ(l.comparedField, -3);
    // Wildcards are the like operator's business there.
    EXPECT_EQ(check(line(m.name, kQueryGreater, "\"SM*\"")), QueryStatus::Valid);

    const Bytes code = encode({l, line(m.name, kQueryEqual, "\"Smith\"", 1)});
    // The null line stores the item 0x25 with value 1, and not the empty text item 0x22 that a
    // text field gets without the SQL setting.
    EXPECT_EQ(code[6], 0x25);
    EXPECT_EQ(code[7], 0x01);
    const auto back = decode();
    ASSERT_EQ(back.size(), 2u);
    // The operator comes back as the null one with an empty value text, so nothing of the stored
    // item shows in the line.
    EXPECT_EQ(back[0].op, kQueryIsNull);
    EXPECT_EQ(back[0].valueText, "");
    // The same stored text is written in single quotes here, where the other setting prefers
    // double ones.
    EXPECT_EQ(back[1].valueText, "'Smith'");
}

}  // namespace
}  // namespace kz::expr::test
