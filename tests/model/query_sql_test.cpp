// The query's evaluation rules of the two editions side by side: the SQL
// edition compares list values without wildcards, takes a like pattern from
// another field, fails comparisons with NULL unless the data source lets
// NULLs compare, and tests is null / is not null.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "model/composite.h"
#include "model/memo_header.h"
#include "model/query/query_evaluator.h"
#include "model/query_code.h"

namespace kz {
namespace {

// A memo's text handed to the pattern match as the memo reader would.
struct TextMemo : QueryMemoReader {
    std::string text;
    long readText(CKzComposite&, FieldEntry&, std::size_t offset, char* buf, std::size_t max) override {
        if (offset >= text.size()) return 0;
        const std::size_t n = std::min(max, text.size() - offset);
        std::memcpy(buf, text.data() + offset, n);
        return static_cast<long>(n);
    }
};

struct Editions : ::testing::Test {
    CKzComposite model;
    TextMemo memo;
    int name = 0, pattern = 1, amount = 2, note = 3;
    void SetUp() override {
        add("NAME", 0, "Smith");
        add("PAT", 0, "Sm?th");
        add("AMOUNT", kFfNumeric, "");
        add("NOTE", kFfMemo, "");
        const double ten = 10;
        std::memcpy(model.GetFieldEntry(amount)->value, &ten, 8);
        memo.text = "hello world";
    }
    void add(const char* fieldName, std::uint32_t type, const char* text) {
        FieldEntry* e = model.AddFieldEntry();
        e->name = fieldName;
        e->fieldFlags = type;
        e->width = 12;
        // A memo value has its header in front of the text, as the engine
        // lays memo buffers out (it resets the header between reads).
        const std::size_t head = (type & kFfMemo) ? sizeof(MemoValueHeader) : 0;
        e->valueStore.reset(new std::uint8_t[64 + head]());
        e->value = e->valueStore.get() + head;
        std::strcpy(reinterpret_cast<char*>(e->value), text);
    }
    // Whether the record is selected by one condition in the edition.
    bool selects(const std::function<void(QueryCodeWriter&)>& condition, bool sql, std::uint32_t options = 0) {
        QueryCodeWriter w;
        condition(w);
        w.end();
        w.finish();
        EXPECT_TRUE(model.query.code.assign(w.bytes()));
        CompiledQuery q(model);
        q.memoReader = &memo;
        q.sqlSourceOptions = options;
        QueryCompileOptions o;
        o.sqlEdition = sql;
        EXPECT_EQ(q.compile(o), QueryCompileError::None);
        return q.evaluate(false);
    }
};

TEST_F(Editions, RulesOfEachEdition) {
    auto list = [](int field, std::vector<const char*> items, bool memoItems = false) {
        return [=](QueryCodeWriter& w) {
            w.field(field);
            w.op(9);
            for (const char* t : items) w.text(t, memoItems);
        };
    };
    auto compare = [](int field, int op, std::function<void(QueryCodeWriter&)> value) {
        return [=](QueryCodeWriter& w) {
            w.field(field);
            w.op(static_cast<std::uint8_t>(op));
            value(w);
        };
    };
    auto number = [](double v) { return [=](QueryCodeWriter& w) { w.number(v); }; };
    auto fieldValue = [](int id) { return [=](QueryCodeWriter& w) { w.fieldOperand(id); }; };
    const struct {
        const char* what;
        std::function<void(QueryCodeWriter&)> condition;
        int xbase;  // -1: not a query of that edition
        bool sql;
    } cases[] = {
        {"list value with a wildcard", list(name, {"Jones", "Sm*"}), 1, false},
        {"list value equal", list(name, {"Jones", "Smith"}), 1, true},
        {"memo list value: the whole text", list(note, {"hello world"}, true), 1, true},
        {"memo list value: the memo goes on", list(note, {"hello"}, true), 0, false},
        {"memo list value with a wildcard", list(note, {"hello*"}, true), 1, false},
        {"equal to a field holding a pattern", compare(name, 1, fieldValue(pattern)), 1, false},
        {"like a field's text", compare(name, 11, fieldValue(pattern)), -1, true},
        {"not like a field's text", compare(name, 12, fieldValue(pattern)), -1, false},
        {"like a constant", compare(name, 11, [](QueryCodeWriter& w) { w.text("S*h", false); }), -1, true},
        {"number above", compare(amount, 3, number(5)), 1, true},
        {"is null",
         [&](QueryCodeWriter& w) {
             w.field(amount);
             w.op(13);
         },
         -1, false},
        {"is not null",
         [&](QueryCodeWriter& w) {
             w.field(amount);
             w.op(14);
         },
         -1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.xbase >= 0) {
            EXPECT_EQ(selects(c.condition, false), c.xbase == 1);
        }
        EXPECT_EQ(selects(c.condition, true), c.sql);
    }
}

// An "is null" line is stored with a placeholder value item; the
// conditions after it are read where they stand.
TEST_F(Editions, ConditionsAfterAnIsNullLine) {
    auto notNullAnd = [this](int op, std::function<void(QueryCodeWriter&)> next) {
        return [this, op, next](QueryCodeWriter& w) {
            w.field(name);
            w.op(static_cast<std::uint8_t>(op));
            w.logical(true);  // the placeholder the query lines write
            w.end();
            w.connective(false);
            next(w);
        };
    };
    auto likeS = [&](QueryCodeWriter& w) {
        w.field(name);
        w.op(11);
        w.text("S*", false);
    };
    auto likeJ = [&](QueryCodeWriter& w) {
        w.field(name);
        w.op(11);
        w.text("J*", false);
    };
    EXPECT_TRUE(selects(notNullAnd(14, likeS), true));
    EXPECT_FALSE(selects(notNullAnd(14, likeJ), true));
    EXPECT_FALSE(selects(notNullAnd(13, likeS), true));
}

TEST_F(Editions, ComparisonsWithNull) {
    model.GetFieldEntry(amount)->kindFlags |= 0x8;  // the value is NULL
    auto above = [&](QueryCodeWriter& w) {
        w.field(amount);
        w.op(3);
        w.number(5);
    };
    auto isNull = [&](QueryCodeWriter& w) {
        w.field(amount);
        w.op(13);
    };
    EXPECT_FALSE(selects(above, true));
    EXPECT_TRUE(selects(above, true, CompiledQuery::kSqlNullsCompare));
    EXPECT_FALSE(selects(above, true, CompiledQuery::kSqlNullsCompare | CompiledQuery::kSqlNullsNeverCompare));
    EXPECT_TRUE(selects(isNull, true));
    EXPECT_TRUE(selects(above, false));  // the Xbase edition has no NULL
    // Another field holding NULL fails the comparison too.
    auto sameAsName = [&](QueryCodeWriter& w) {
        w.field(name);
        w.op(2);
        w.fieldOperand(amount);
    };
    EXPECT_FALSE(selects(sameAsName, true));
}

}  // namespace
}  // namespace kz
