// Stored query code in both forms, the walks that renumber it, and the
// compiler's evaluation form and limits.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "model/composite.h"
#include "model/query/query_compiler.h"
#include "model/query_code.h"

namespace kz {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Copies the in-memory image of the double, so expected bytes built from it follow the byte order
// of the machine running the test.
Bytes doubleBytes(double v) {
    Bytes b(8);
    std::memcpy(b.data(), &v, 8);
    return b;
}

// One condition: field `id`, operator, values written by `values`.
template <typename Values>
void condition(QueryCodeWriter& w, std::int32_t id, std::uint8_t op, Values&& values, int connective = 0) {
    // 0 writes no connective and suits the first condition; 1 joins with AND, 2 with OR. The
    // connective comes before the condition it attaches, so it has to be written ahead of the
    // field.
    if (connective) w.connective(connective == 2);
    w.field(id);
    w.op(op);
    values(w);
    w.end();
}

TEST(QueryCode, TheOneConditionExampleInBothForms) {
    QueryCodeWriter w;
    condition(w, 3, 3, [](QueryCodeWriter& v) { v.number(100.0); });
    w.finish();
    // The lead 0x20, the field number in four bytes with the low byte first, operator 3, then 0x23
    // announcing a double. After its eight bytes, 0x2A closes the condition and 0x00 the whole
    // code: 7 + 8 + 2 = 17 bytes.
    Bytes memory = {0x20, 3, 0, 0, 0, 3, 0x23};
    const Bytes hundred = doubleBytes(100.0);
    memory.insert(memory.end(), hundred.begin(), hundred.end());
    memory.insert(memory.end(), {0x2A, 0x00});
    ASSERT_EQ(w.bytes(), memory);
    ASSERT_EQ(memory.size(), 17u);

    // The file form differs only in the field number, which takes two bytes instead of four, hence
    // 15 bytes against 17.
    Bytes file = {0x20, 3, 0, 3, 0x23};
    file.insert(file.end(), hundred.begin(), hundred.end());
    file.insert(file.end(), {0x2A, 0x00});
    // The form passed is that of the input; the answer is the size after conversion to the other
    // form. The 17 bytes in memory give 15, and the 15 file bytes give 17.
    EXPECT_EQ(QueryCodeFileSize(memory, QueryForm::Memory), 15u);
    EXPECT_EQ(QueryCodeFileSize(file, QueryForm::File), 17u);
    Bytes out;
    ASSERT_EQ(ConvertQueryCode(memory, QueryForm::Memory, out), QueryConvertError::None);
    EXPECT_EQ(out, file);
    ASSERT_EQ(ConvertQueryCode(file, QueryForm::File, out), QueryConvertError::None);
    EXPECT_EQ(out, memory);
}

TEST(QueryCode, EveryItemKindSurvivesBothForms) {
    QueryCodeWriter w;
    // Two brackets open here; one closes after the third condition and the other after the last,
    // so nesting and connectives pass through the conversion together.
    w.openBrackets(2);
    condition(w, 1, 9, [](QueryCodeWriter& v) {
        v.text("\xE9t\xE9 *", false);  // bytes of 0x80 and more are copied as they are
        v.text("", false);
    });
    condition(
        w, 2, 7,
        [](QueryCodeWriter& v) {
            v.date(100);
            v.date(kQueryBlankDate);
        },
        1);
    // 40000 fits 16 bits only as an unsigned number. A signed reading on the way back would turn
    // it negative and fail the comparison below.
    condition(
        w, 40000, 1, [](QueryCodeWriter& v) { v.logical(true); }, 2);
    w.closeBrackets(1);
    condition(
        w, 4, 2, [](QueryCodeWriter& v) { v.text("memo", true); }, 1);
    condition(
        w, 5, 4, [](QueryCodeWriter& v) { v.dateTime(7, 3.5e9); }, 1);
    condition(
        w, 6, 5, [](QueryCodeWriter& v) { v.time(1e6); }, 2);
    condition(
        w, 7, 1, [](QueryCodeWriter& v) { v.fieldOperand(8); }, 1);
    // A missing field is stored as -1, which the two-byte form can only hold as 0xFFFF.
    condition(
        w, 9, 1, [](QueryCodeWriter& v) { v.fieldOperand(-1); }, 1);
    w.closeBrackets(1);
    w.finish();
    const Bytes memory = w.bytes();
    Bytes file, back;
    ASSERT_EQ(ConvertQueryCode(memory, QueryForm::Memory, file), QueryConvertError::None);
    EXPECT_EQ(file.size(), QueryCodeFileSize(memory, QueryForm::Memory));
    // Eight conditions each name a field and two of them compare with another field. Each of these
    // ten references shrinks from four bytes to two.
    EXPECT_EQ(file.size(), memory.size() - 2 * 10);  // ten field references
    ASSERT_EQ(ConvertQueryCode(file, QueryForm::File, back), QueryConvertError::None);
    // The missing field (-1) comes back as the number 65535; everything
    // else byte for byte.
    Bytes expected = memory;
    // The walk writes the callback's answer back in place, so only the -1 changes and the other
    // numbers are rewritten as they were.
    WalkQueryFields(std::span<std::uint8_t>(expected), [](std::int32_t id) { return id == -1 ? 0xFFFF : id; });
    EXPECT_EQ(back, expected);
}

TEST(QueryCode, FieldsAbove16BitsAreRefusedNotCut) {
    QueryCodeWriter w;
    // 70000 cut to 16 bits would be 4464, a different field that looks valid, so the conversion
    // has to fail instead.
    condition(w, 70000, 1, [](QueryCodeWriter& v) { v.number(1); });
    w.finish();
    // Filled beforehand to show that a refused conversion empties the output rather than leaving
    // old bytes in it.
    Bytes out = {1, 2, 3};
    EXPECT_EQ(ConvertQueryCode(w.bytes(), QueryForm::Memory, out), QueryConvertError::FieldTooHigh);
    EXPECT_TRUE(out.empty());
    // The code ends after one byte of the two-byte field number.
    EXPECT_EQ(ConvertQueryCode(Bytes{0x20, 1}, QueryForm::File, out), QueryConvertError::Malformed);
}

TEST(QueryCode, DeletingFieldFiveAndRemapping) {
    QueryCodeWriter w;
    condition(w, 5, 1, [](QueryCodeWriter& v) { v.fieldOperand(6); });
    condition(
        w, -1, 1, [](QueryCodeWriter& v) { v.fieldOperand(4); }, 1);
    w.finish();
    Bytes code = w.bytes();
    // References to the deleted field 5 become -1 and higher numbers move down by one, so 6 turns
    // into 5. The 4 and the -1 already there stay.
    RenumberQueryFields(code, 5);
    std::vector<std::int32_t> ids;
    VisitQueryFields(code, [&](std::int32_t id) { ids.push_back(id); });
    EXPECT_EQ(ids, (std::vector<std::int32_t>{-1, 5, -1, 4}));
    EXPECT_TRUE(CodeRefersToField(code, 4));
    EXPECT_FALSE(CodeRefersToField(code, 6));

    Bytes stored = w.bytes();  // numbers 5, 6, (-1), 4 as written at the save
    // The list is indexed by the old number: 5 gives 15, 6 gives 16 and 4 gives 14.
    EXPECT_FALSE(RemapQueryFields(stored, {10, 11, 12, 13, 14, 15, 16}));  // -1 stays missing
    ids.clear();
    VisitQueryFields(stored, [&](std::int32_t id) { ids.push_back(id); });
    EXPECT_EQ(ids, (std::vector<std::int32_t>{15, 16, -1, 14}));
}

TEST(QueryCode, DeletingAFieldEntryRenumbersTheModelsQuery) {
    CKzComposite model;
    for (int i = 0; i < 7; ++i) model.AddFieldEntry()->name = "F" + std::to_string(i);
    QueryCodeWriter w;
    condition(w, 5, 1, [](QueryCodeWriter& v) { v.fieldOperand(6); });
    w.finish();
    ASSERT_TRUE(model.query.code.assign(w.take()));
    // Deleting the entry must also renumber the stored query; otherwise operand 6 would point past
    // the six entries left.
    model.DeleteFieldEntry(model.GetFieldEntry(5), 1);
    std::vector<std::int32_t> ids;
    VisitQueryFields(model.query.code.bytes(), [&](std::int32_t id) { ids.push_back(id); });
    EXPECT_EQ(ids, (std::vector<std::int32_t>{-1, 5}));
}

TEST(QueryCode, SpaceDotsOfEveryTextConstantBecomeBlanks) {
    QueryCodeWriter w;
    condition(w, 1, 7, [](QueryCodeWriter& v) {
        // The literal is split because a hex escape takes in all hex digits after it, and B would
        // be read as part of the number. The D below is split off for the same reason.
        v.text(
            "A\xB7"
            "B",
            false);
        v.text(
            "C\xB7"
            "D",
            false);  // the high value of the range too
    });
    condition(
        w, 2, 9,
        [](QueryCodeWriter& v) {
            v.text("E", false);
            v.text("F\xB7", true);
        },
        1);
    w.finish();
    Bytes code = w.bytes();
    ConvertQuerySpaceDots(code, 0xB7);
    EXPECT_EQ(std::count(code.begin(), code.end(), 0xB7), 0);
    // Three texts gained a blank; the two field leads are blanks already.
    EXPECT_EQ(std::count(code.begin(), code.end(), ' '), 5);
}

// ---- the compiler

Bytes compiled(const Bytes& code, QueryCompileError expected = QueryCompileError::None,
               const QueryCompileOptions& options = {}) {
    // The marker byte shows whether a failed compilation touched the output; the limit test
    // expects it back unchanged.
    Bytes out = {0xEE};
    EXPECT_EQ(CompileQuery(code, options, out), expected);
    return out;
}

Bytes numberCondition(std::int32_t id, double v) {
    Bytes b = {0x20};
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(id >> (8 * i)));
    b.push_back(1);
    b.push_back(0x23);
    const Bytes d = doubleBytes(v);
    b.insert(b.end(), d.begin(), d.end());
    return b;  // without the end mark
}

TEST(QueryCompiler, ConnectivesGroupFromTheLeft) {
    QueryCodeWriter w;
    condition(w, 1, 1, [](QueryCodeWriter& v) { v.number(1); });
    condition(
        w, 2, 1, [](QueryCodeWriter& v) { v.number(2); }, 1);
    condition(
        w, 3, 1, [](QueryCodeWriter& v) { v.number(3); }, 2);
    w.finish();
    // (A AND B) OR C: OR, its length, AND, its length, A, B, then C.
    Bytes expected = {0x19, 2 + 15 + 15 + 15, 0x18, 30};
    // A condition takes 15 bytes: operator, lead, four for the number, value tag and eight for the
    // double. The AND node therefore has length 30, and the OR node 2 + 30 + 15 = 47.
    for (int i = 1; i <= 3; ++i) {
        const Bytes c = numberCondition(i, i);
        // the evaluation form starts a condition with its operator
        expected.push_back(1);
        expected.insert(expected.end(), c.begin(), c.begin() + 5);
        // Skips index 5, the operator's place in the stored form, since it has already been put in
        // front.
        expected.insert(expected.end(), c.begin() + 6, c.end());
    }
    EXPECT_EQ(compiled(w.bytes()), expected);

    // The SQL edition binds AND tighter: A OR B AND C is OR(A, AND(B, C)).
    QueryCodeWriter s;
    condition(s, 1, 1, [](QueryCodeWriter& v) { v.number(1); });
    condition(
        s, 2, 1, [](QueryCodeWriter& v) { v.number(2); }, 2);
    condition(
        s, 3, 1, [](QueryCodeWriter& v) { v.number(3); }, 1);
    s.finish();
    QueryCompileOptions sql;
    sql.sqlEdition = true;
    const Bytes form = compiled(s.bytes(), QueryCompileError::None, sql);
    ASSERT_GE(form.size(), 20u);
    EXPECT_EQ(form[0], 0x19);
    // The OR header takes two bytes and A fifteen, so the second operand starts at 17 and must be
    // the AND node.
    EXPECT_EQ(form[2 + 15], 0x18);
}

TEST(QueryCompiler, SameConnectivesMakeOneNode) {
    QueryCodeWriter w;
    for (int i = 0; i < 3; ++i)
        condition(
            w, i, 1, [](QueryCodeWriter& v) { v.number(0); }, i ? 1 : 0);
    w.finish();
    const Bytes form = compiled(w.bytes());
    // One header over three conditions gives 47 bytes; nesting the ANDs in pairs would add a
    // second header and give 49.
    ASSERT_EQ(form.size(), 2u + 3 * 15);
    EXPECT_EQ(form[0], 0x18);
    EXPECT_EQ(form[1], 45);
}

TEST(QueryCompiler, ListsCarryTheirLength) {
    QueryCodeWriter w;
    condition(w, 0, 9, [](QueryCodeWriter& v) {
        for (int i = 0; i < 40; ++i) v.number(i);
    });
    w.finish();
    const Bytes form = compiled(w.bytes());
    ASSERT_GE(form.size(), 3u);
    EXPECT_EQ(form[0], 9);
    // 365 is 0x16D and does not fit one byte. The first length byte is 0x80 plus the high part 1,
    // the second the low part 0x6D.
    EXPECT_EQ(form[1], 0x81);
    EXPECT_EQ(form[2], 0x6D);  // 5 + 40 * 9 = 365
    EXPECT_EQ(form.size(), 3u + 365);
}

TEST(QueryCompiler, Limits) {
    auto list = [](int values) {
        QueryCodeWriter w;
        condition(w, 0, 9, [&](QueryCodeWriter& v) {
            for (int i = 0; i < values; ++i) v.number(i);
        });
        w.finish();
        return w.take();
    };
    compiled(list(98));  // 100 nodes
    // One value more than the list above passes the limit, and the output keeps its marker byte.
    EXPECT_EQ(compiled(list(99), QueryCompileError::TooComplex), Bytes{0xEE});

    // Brackets have a limit of their own: 30 levels around a single condition are refused, while
    // the 20 below compile.
    QueryCodeWriter b;
    b.openBrackets(30);
    condition(b, 0, 1, [](QueryCodeWriter& v) { v.number(0); });
    b.closeBrackets(30);
    b.finish();
    compiled(b.bytes(), QueryCompileError::TooComplex);

    QueryCodeWriter ok;
    ok.openBrackets(20);
    condition(ok, 0, 1, [](QueryCodeWriter& v) { v.number(0); });
    ok.closeBrackets(20);
    ok.finish();
    compiled(ok.bytes());
}

TEST(QueryCompiler, SyntaxErrors) {
    const Bytes cases[] = {
        {0x28, 0x20, 0, 0, 0, 0, 1, 0x25, 1, 0x2A, 0},  // unclosed bracket
        {0x20, 0, 0, 0, 0, 1, 0x25, 1, 0x2A, 0x29, 0},  // a closing bracket too many
        {0x20, 0, 0, 0, 0, 1, 2, 0x25, 1, 0x2A, 0},     // two operators
        {0x20, 0, 0, 0, 0, 1, 0x25, 1, 0x2A, 0x18, 0},  // a connective without its condition
        {0x20, 0, 0, 0, 0, 0x40, 0x25, 1, 0x2A, 0},     // a byte that is no item
        {0x20, 0, 0, 0, 0, 1, 0x25, 1, 0x2A, 0x20, 1, 0, 0, 0, 1, 0x25, 1, 0x2A, 0},  // no connective
    };
    for (const Bytes& c : cases) compiled(c, QueryCompileError::Syntax);
    // A query without conditions is no error: empty code and a lone end mark both compile to a
    // single 0.
    EXPECT_EQ(compiled(Bytes{}), Bytes{0});
    EXPECT_EQ(compiled(Bytes{0}), Bytes{0});
}

TEST(QueryCompiler, EqualToAPatternBecomesAMatch) {
    struct {
        const char* text;
        bool memo;
        std::uint8_t op, expected;
    } const rows[] = {
        {"SM*", false, 1, 11}, {"SM", false, 1, 1},  {"S?", false, 2, 12},
        {"S%", false, 1, 11},  {"any", true, 2, 12}, {"SM*", false, 3, 3},
    };
    QueryCompileOptions options;
    // Makes the % row a pattern; the rows with * show that it still counts as a wildcard beside
    // the configured one.
    options.multiWildcard = '%';
    for (const auto& r : rows) {
        QueryCodeWriter w;
        condition(w, 0, r.op, [&](QueryCodeWriter& v) { v.text(r.text, r.memo); });
        w.finish();
        const Bytes form = compiled(w.bytes(), QueryCompileError::None, options);
        ASSERT_FALSE(form.empty());
        // Operators 1 and 2 become 11 and 12 when the text holds a wildcard, or for a memo text
        // even without one, as "any" shows. Plain "SM" keeps 1, and operator 3 stays 3 despite its
        // *.
        EXPECT_EQ(form[0], r.expected) << r.text;
    }
}

}  // namespace
}  // namespace kz
