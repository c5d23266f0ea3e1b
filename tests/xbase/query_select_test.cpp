// Record selection by the report's query over real tables: the full
// evaluation, the early check while related tables are still to be read
// (on and off give the same records), deferred conditions on totals and
// memo patterns.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "model/query/query_evaluator.h"
#include "model/query_code.h"
#include "model/value_compare.h"
#include "services/calendar.h"
#include "services/collation.h"
#include "tests/support/test_support.h"
#include "tests/xbase/dbf_builder.h"
#include "tests/xbase/ndx_builder.h"
#include "tests/xbase/xbase_model.h"

namespace kz {
namespace {

using test::DbfBuilder;

// M: ID, AGE (one malformed, one blank), NAME; S related by ID: A 1, A 2, C 4.
struct Select : ::testing::Test {
    test::TempDir dir;
    CKzComposite model;
    XbaseTables* tables = nullptr;
    // The query is declared after the model it is built on, so it is destroyed first. By then
    // model.recordQuery must no longer point at it, which run() and TearDown both see to.
    CompiledQuery query{model};
    // Slot of S once relate() has opened it. While it is -1, run() reports bare IDs, since there
    // is no S.N to read.
    int s = -1;

    // The first column of each row is also its index key, with record numbers counted from 1.
    // Without an index name the keys are built but not written, so only the table exists.
    void write(const char* name, std::vector<test::DbfField> fields, std::vector<std::vector<std::string>> rows,
               const char* index = nullptr) {
        DbfBuilder b;
        b.fields = std::move(fields);
        std::vector<test::NdxKey> keys;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            b.records.push_back(b.record(rows[i]));
            keys.push_back({rows[i][0], 0, static_cast<std::uint32_t>(i + 1)});
        }
        // The index builder is given its keys in ascending order. The stable sort keeps equal keys
        // in record order: S's rows A, C, A become A 1, A 3, C 2.
        std::stable_sort(keys.begin(), keys.end(), [](const auto& x, const auto& y) { return x.text < y.text; });
        test::writeFile(dir / name, b.bytes());
        if (index) test::writeFile(dir / index, test::buildNdx(keys, b.fields[0].length, false, "KEY"));
    }
    // EXPECT is used because gtest's ASSERT macros need a function returning void. If the open
    // fails, the slot is returned as mfopen left it, -1 if it was untouched.
    int open(const char* name, const char* alias) {
        std::string path = (dir / name).string();
        int slot = -1;
        EXPECT_EQ(tables->mfopen(path, slot, true, alias), EngineError::Ok);
        return slot;
    }
    // Finds a field by table alias and name together, so equal names in two tables stay apart. It
    // answers -1 when nothing matches, which is also the answer for S's fields before relate() has
    // opened that table.
    std::int32_t field(const char* alias, const char* name) const {
        for (std::size_t i = 0; i < model.fields.size(); ++i) {
            const FieldEntry& e = *model.fields[i];
            const TableSlot* slot = model.Slot(e.tableSlot);
            if (e.name == name && slot && slot->alias == alias) return static_cast<std::int32_t>(i);
        }
        return -1;
    }
    // M is opened first, and relate() counts on that when it passes 0 as the parent's slot.
    void SetUp() override {
        tables = &test::xbase(model);
        write("M.DBF", {{"ID", 'C', 2}, {"AGE", 'N', 3}, {"NAME", 'C', 10}},
              {{"A", "25", "Smith"},
               {"B", "40", "smithers"},
               {"C", "x1", "Brown"},
               {"D", "", "Adams"},
               {"E", "0", "Jones"}});
        open("M.DBF", "M");
    }
    // Opens S and links it to M.ID through its index. The key A leads to two records of S, so one
    // master record can give two rows, while B, D and E find nothing and get a blank N. The
    // relation tree is built last, once the link is set.
    void relate() {
        write("S.DBF", {{"MID", 'C', 2}, {"N", 'N', 3}}, {{"A", "1"}, {"C", "4"}, {"A", "2"}}, "S.NDX");
        s = open("S.DBF", "S");
        ASSERT_EQ(tables->SetTableIndex(0, s, field("M", "ID"), (dir / "S.NDX").string(), 2, kRelNoMatchBlank, ""),
                  EngineError::Ok);
        model.BuildRelationTree();
    }
    // The records selected by the code, as "ID" or "ID N", and how many the
    // early check dropped.
    std::vector<std::string> run(const std::vector<std::uint8_t>& code, bool early) {
        // One whole pass over the tables. The code is stored before the evaluation order is built,
        // and the query is compiled only after the fields are marked used and record access is
        // prepared. A test may call this repeatedly, because the end of the pass undoes the setup.
        EXPECT_TRUE(model.query.code.assign(code));
        for (auto& f : model.fields) f->fieldFlags |= kFfUsed;
        EXPECT_EQ(model.BuildEvaluationOrder(), nullptr);
        EXPECT_EQ(model.PrepareRecordAccess(0), EngineError::Ok);
        EXPECT_EQ(model.RewindToScopeStart(), 0);
        // Set before compile(), so that each run is compiled under its own setting.
        query.setEarlyCheck(early);
        EXPECT_EQ(query.compile(), QueryCompileError::None);
        model.recordQuery = &query;
        std::vector<std::string> out;
        EngineError r = EngineError::Ok;
        // Each result is handed back to mfrdnext for the next step. Rejected records are passed
        // over and any other result ends the loop. The bound of 100 stops a pass that never ends:
        // r would then not be NoMoreRecords, and the check below fails.
        for (int guard = 0; guard < 100; ++guard) {
            r = model.mfrdnext(nullptr, r);
            if (r == EngineError::RecordRejected) continue;
            if (r != EngineError::Ok) break;
            std::string row = model.GetFieldEntry(field("M", "ID"))->textValue();
            if (s >= 0) {
                const double n = model.GetFieldEntry(field("S", "N"))->numberValue();
                // Blank is tested before the cast, as the blank marker is no number to convert. A
                // with N 2 becomes "A 2", and D without a match becomes "D -".
                row += isBlankNumber(n) ? " -" : " " + std::to_string(static_cast<int>(n));
            }
            out.push_back(row);
        }
        EXPECT_EQ(r, EngineError::NoMoreRecords);
        // The model is taken off the query before the query is released, so it never holds a
        // released one.
        model.recordQuery = &noRecordQuery();
        model.EndRecordAccess();
        query.release();
        return out;
    }
    // Covers a test that ends without run() having put the empty query back.
    void TearDown() override { model.recordQuery = &noRecordQuery(); }
};

using Build = std::function<void(QueryCodeWriter&, const Select&)>;

// Lets build write the conditions, closes the code with finish() and only then takes the bytes.
// The fixture is handed on for builders that need its field numbers.
std::vector<std::uint8_t> code(const Select& f, const Build& build) {
    QueryCodeWriter w;
    build(w, f);
    w.finish();
    return w.take();
}

// Writes one condition: an optional connective, the field, the operator, its operands and the end
// mark. A connective of 0 writes none, as for the first condition or the first inside brackets; 1
// is AND and 2 is OR. As the cases below show, operators 1 and 2 are equal and not equal, 3
// greater, 5 less, 6 not greater, 7 and 8 in and not in a range, 9 and 10 in and not in a list.
void cond(QueryCodeWriter& w, std::int32_t id, std::uint8_t op, const std::function<void(QueryCodeWriter&)>& values,
          int connective = 0) {
    if (connective) w.connective(connective == 2);
    w.field(id);
    w.op(op);
    values(w);
    w.end();
}

// No table is related here, so the rows are bare IDs in the order of the table's records.
TEST_F(Select, ConditionsOnTheMasterTable) {
    const std::int32_t age = field("M", "AGE"), name = field("M", "NAME");
    struct Case {
        const char* what;
        std::vector<std::uint8_t> code;
        std::vector<std::string> rows;
    };
    // AGE counts as 25, 40, 0, 0 and 0 for A to E. Greater than 24.5 therefore leaves A and B, and
    // equal to 0 takes the other three.
    const Case cases[] = {
        {"greater than",
         code(*this, [&](auto& w, auto&) { cond(w, age, 3, [](auto& v) { v.number(24.5); }); }),
         {"A", "B"}},
        // A malformed and a blank number compare as 0 in the full evaluation.
        {"equal to 0",
         code(*this, [&](auto& w, auto&) { cond(w, age, 1, [](auto& v) { v.number(0); }); }),
         {"C", "D", "E"}},
        {"pattern, case combined",
         code(*this, [&](auto& w, auto&) { cond(w, name, 1, [](auto& v) { v.text("SMITH*", false); }); }),
         {"A", "B"}},
        {"not equal to a text",
         code(*this, [&](auto& w, auto&) { cond(w, name, 2, [](auto& v) { v.text("smith", false); }); }),
         {"B", "C", "D", "E"}},
        {"list of patterns",
         code(*this,
              [&](auto& w, auto&) {
                  // One matching pattern is enough: Brown fits B* and Adams fits A*. The rows
                  // follow the table, not the list, so C comes before D.
                  cond(w, name, 9, [](auto& v) {
                      v.text("A*", false);
                      v.text("B*", false);
                  });
              }),
         {"C", "D"}},
        {"list of numbers",
         code(*this,
              [&](auto& w, auto&) {
                  // The negated list drops A with 25 and B with 40. C, D and E count as 0 and
                  // stay.
                  cond(w, age, 10, [](auto& v) {
                      v.number(25);
                      v.number(0.1 + 0.2 - 0.3 + 40);  // within the tolerance of 40
                  });
              }),
         {"C", "D", "E"}},
        {"range low above high",
         code(*this,
              [&](auto& w, auto&) {
                  // The bounds are used as given. Swapped into order, 10 to 50 would select A with
                  // 25 and B with 40.
                  cond(w, age, 7, [](auto& v) {
                      v.number(50);
                      v.number(10);
                  });
              }),
         {}},
        {"not in that range",
         code(*this,
              [&](auto& w, auto&) {
                  // The exact opposite of the empty range, so the malformed and the blank AGE are
                  // selected as well.
                  cond(w, age, 8, [](auto& v) {
                      v.number(50);
                      v.number(10);
                  });
              }),
         {"A", "B", "C", "D", "E"}},
        {"A AND B OR C",
         code(*this,
              [&](auto& w, auto&) {
                  // AND binds before OR: A passes by its age and name, and E by its name alone
                  // although its AGE is 0. Were OR taken first, E would fail the age condition and
                  // only A would remain.
                  cond(w, age, 3, [](auto& v) { v.number(20); });
                  cond(
                      w, name, 1, [](auto& v) { v.text("Smith", false); }, 1);
                  cond(
                      w, name, 1, [](auto& v) { v.text("Jones", false); }, 2);
              }),
         {"A", "E"}},
        {"A AND (B OR C)",
         code(*this,
              [&](auto& w, auto&) {
                  cond(w, age, 5, [](auto& v) { v.number(30); });
                  // The connective has to stand before the opening bracket, so it is written here
                  // and not through cond(), which would put it inside.
                  w.connective(false);
                  w.openBrackets(1);
                  cond(w, name, 1, [](auto& v) { v.text("Smith", false); });
                  cond(
                      w, name, 1, [](auto& v) { v.text("Jones", false); }, 2);
                  w.closeBrackets(1);
              }),
         {"A", "E"}},
        // NAME > ID, both texts: Smith > A, smithers > B, Jones > E.
        {"two fields",
         code(*this, [&](auto& w, auto&) { cond(w, name, 3, [&](auto& v) { v.fieldOperand(field("M", "ID")); }); }),
         {"A", "B", "E"}},
    };
    // Every case runs with the early check on and off, and must give the same rows both times.
    for (const Case& c : cases)
        for (bool early : {true, false}) EXPECT_EQ(run(c.code, early), c.rows) << c.what << (early ? " early" : "");
}

// Patterns whose only wildcards are stars, and lists of plain texts, take
// shortcuts past the general matcher: they select what it selects, under
// both case settings.
TEST_F(Select, StarPatternsAndPlainListsSelectWhatTheMatcherSelects) {
    // The names are repeated from SetUp so that the matcher can be called on them directly. The
    // two lists must be kept in step.
    const std::int32_t name = field("M", "NAME");
    const std::vector<std::pair<std::string, std::string>> rows = {
        {"A", "Smith"}, {"B", "smithers"}, {"C", "Brown"}, {"D", "Adams"}, {"E", "Jones"}};
    const char* const patterns[] = {"*mith*", "S*h",  "s*s", "*s",    "Sm*th*s", "*i*h*", "*",   "**",
                                    "A*s",    "*ams", "a*a", "*o*n*", "B*n*",    "Sm*",   "*mi", "*MITH"};
    // The case setting is shared beyond this fixture, so it is put back at the end. The checks in
    // between are EXPECTs, which do not leave the test before that.
    const bool saved = comparisonSettings().caseInsensitive;
    for (bool noCase : {true, false}) {
        comparisonSettings().caseInsensitive = noCase;
        for (const char* p : patterns) {
            // The expected rows come from the general matcher itself, called under the same case
            // setting as the query runs that follow.
            std::vector<std::string> want;
            for (const auto& [id, text] : rows)
                if (wildcardMatch(p, text.c_str())) want.push_back(id);
            const auto c = code(*this, [&](auto& w, auto&) { cond(w, name, 1, [&](auto& v) { v.text(p, false); }); });
            for (bool early : {true, false}) EXPECT_EQ(run(c, early), want) << p << (noCase ? "" : " distinct");
        }
        // The list holds plain texts, which must equal the whole value: "smith" does not take in
        // smithers. With case combined, Smith, Jones and Brown are found; with case kept, only
        // Brown is spelled as in the table.
        const auto list = [&](std::uint8_t op) {
            return code(*this, [&](auto& w, auto&) {
                cond(w, name, op, [](auto& v) {
                    v.text("smith", false);
                    v.text("JONES", false);
                    v.text("Brown", false);
                });
            });
        };
        const std::vector<std::string> in =
            noCase ? std::vector<std::string>{"A", "C", "E"} : std::vector<std::string>{"C"};
        const std::vector<std::string> out =
            noCase ? std::vector<std::string>{"B", "D"} : std::vector<std::string>{"A", "B", "D", "E"};
        EXPECT_EQ(run(list(9), true), in) << noCase;
        EXPECT_EQ(run(list(10), false), out) << noCase;
    }
    comparisonSettings().caseInsensitive = saved;
}

// The early check compares numbers, dates and texts on the decoded values
// in place: blank dates stay undecided until the full evaluation, space
// dots stand for blanks, case follows the setting.
struct TypedSelect : Select {
    // Replaces the base fixture's table and does not call its SetUp, so M has DAY and TAG here and
    // no AGE or NAME.
    void SetUp() override {
        tables = &test::xbase(model);
        write("M.DBF", {{"ID", 'C', 2}, {"DAY", 'D', 8}, {"TAG", 'C', 6}},
              {{"A", "19950101", "N~Y"}, {"B", "", "NY"}, {"C", "20100615", "n y"}, {"D", "20200101", "x~y~"}});
        open("M.DBF", "M");
        // With this character standing for a blank, the TAG N~Y compares as "N Y", and x~y~ as "x
        // y" with a trailing blank.
        model.compare.spaceDotChar = '~';
    }
};

TEST_F(TypedSelect, DatesBlanksAndSpaceDots) {
    const std::int32_t day = field("M", "DAY"), tag = field("M", "TAG");
    const auto d = [](int y, int m, int dd) { return static_cast<std::int32_t>(dayFromYmd(y, m, dd)); };
    struct Case {
        const char* what;
        bool noCase;
        std::vector<std::uint8_t> code;
        std::vector<std::string> rows;
    };
    const Case cases[] = {
        {"date range",
         true,
         code(*this,
              [&](auto& w, auto&) {
                  // Both bounds belong to the range: A lies exactly on the lower one. D is past
                  // the upper one, and B's blank date falls below the lower.
                  cond(w, day, 7, [&](auto& v) {
                      v.date(d(1995, 1, 1));
                      v.date(d(2015, 12, 31));
                  });
              }),
         {"A", "C"}},
        // A blank date is below every date.
        {"before a date",
         true,
         code(*this, [&](auto& w, auto&) { cond(w, day, 5, [&](auto& v) { v.date(d(2000, 1, 1)); }); }),
         {"A", "B"}},
        {"not after a date",
         true,
         code(*this, [&](auto& w, auto&) { cond(w, day, 6, [&](auto& v) { v.date(d(2010, 6, 15)); }); }),
         {"A", "B", "C"}},
        {"list, space dots and case",
         true,
         code(*this,
              [&](auto& w, auto&) {
                  // A and C equal "N Y" once the dot is a blank and case is combined. D equals "X
                  // Y" because its trailing dot counts as a trailing blank. B's NY has no blank
                  // between the letters and matches neither.
                  cond(w, tag, 9, [](auto& v) {
                      v.text("N Y", false);
                      v.text("X Y", false);
                  });
              }),
         {"A", "C", "D"}},
        {"list, case kept",
         false,
         code(*this,
              [&](auto& w, auto&) {
                  // With case kept, "N Y" covers only A and "x y" only D. The negated list thus
                  // leaves B and also C, whose "n y" differs from "N Y" in case.
                  cond(w, tag, 10, [](auto& v) {
                      v.text("N Y", false);
                      v.text("x y", false);
                  });
              }),
         {"B", "C"}},
        {"pattern over space dots",
         true,
         code(*this, [&](auto& w, auto&) { cond(w, tag, 1, [](auto& v) { v.text("*N Y", false); }); }),
         {"A", "C"}},
        {"pattern, case kept",
         false,
         code(*this, [&](auto& w, auto&) { cond(w, tag, 2, [](auto& v) { v.text("n*y*", false); }); }),
         {"A", "B", "D"}},
    };
    const bool saved = comparisonSettings().caseInsensitive;
    for (const Case& c : cases) {
        // Each case sets its own case rule before its two runs; the saved one returns after the
        // loop.
        comparisonSettings().caseInsensitive = c.noCase;
        for (bool early : {true, false}) EXPECT_EQ(run(c.code, early), c.rows) << c.what << (early ? " early" : "");
    }
    comparisonSettings().caseInsensitive = saved;
}

TEST_F(Select, EarlyCheckDropsRecordsBeforeTheRelatedTableAndDecidesNothingOnBlanks) {
    relate();
    // Looked up only after relate(), since S.N does not exist in the model before that.
    const std::int32_t age = field("M", "AGE"), n = field("S", "N");
    // AGE = 0 AND S.N is blank: C's malformed AGE is not plain, so the early
    // check leaves it to the full evaluation, which selects it (C has S 4).
    const auto zero = code(*this, [&](auto& w, auto&) { cond(w, age, 1, [](auto& v) { v.number(0); }); });
    // A and B fail with 25 and 40. C finds its record in S, while D and E have none there and so
    // show a blank N.
    EXPECT_EQ(run(zero, true), (std::vector<std::string>{"C 4", "D -", "E -"}));
    EXPECT_EQ(run(zero, false), (std::vector<std::string>{"C 4", "D -", "E -"}));

    // A condition on the master field drops the record early; the related
    // field's condition waits for the full evaluation.
    const auto both = code(*this, [&](auto& w, auto&) {
        cond(w, age, 4, [](auto& v) { v.number(40); });
        cond(
            w, n, 1, [](auto& v) { v.number(2); }, 2);
    });
    // A is below 40 but is selected through its S record with N 2; its record with N 1 fails both
    // conditions. B passes by its age with no record in S.
    const std::vector<std::string> expected = {"A 2", "B -"};
    EXPECT_EQ(run(both, false), expected);
    // The count is compared with its value just before the run, so rejections from earlier runs do
    // not matter.
    const auto before = query.earlyRejections();
    EXPECT_EQ(run(both, true), expected);
    EXPECT_EQ(query.earlyRejections(), before);  // an OR with a related field decides nothing early

    const auto masterOnly = code(*this, [&](auto& w, auto&) {
        cond(w, age, 4, [](auto& v) { v.number(40); });
        cond(
            w, n, 1, [](auto& v) { v.number(2); }, 1);
    });
    // No record meets both conditions: A has N 2 but is 25 years old, and B is 40 but has a blank
    // N.
    EXPECT_EQ(run(masterOnly, true), std::vector<std::string>{});
    EXPECT_GT(query.earlyRejections(), before);  // A and E dropped before S was read (C, D are not plain)
}

// Evaluates the query directly, without a pass over the table, so the field values are set by
// hand.
TEST_F(Select, DeferredTotalsCountAsTrue) {
    double totalValue = 5.0;
    FieldEntry* total = model.AddFieldEntry();
    total->name = "SUMAGE";
    total->fieldFlags = kFfNumeric | kFfUserDefined;
    total->kindFlags = kKfTotal;
    total->tableSlot = kClassReport;
    // The entry points at a local variable. Both value pointers are cleared at the end of the
    // test, because the model outlives these locals.
    total->value = reinterpret_cast<std::uint8_t*>(&totalValue);
    const std::int32_t t = model.GetFieldIndex(total), age = field("M", "AGE");
    ASSERT_TRUE(model.query.code.assign(code(*this, [&](auto& w, auto&) {
        // The two conditions are joined by OR and both fail with the values used here. A true
        // result can therefore come only from the total's condition being put off.
        cond(w, t, 3, [](auto& v) { v.number(100); });
        cond(
            w, age, 3, [](auto& v) { v.number(30); }, 2);
    })));
    ASSERT_EQ(query.compile(), QueryCompileError::None);
    FieldEntry* ageEntry = model.GetFieldEntry(age);
    double ageValue = 10;
    ageEntry->value = reinterpret_cast<std::uint8_t*>(&ageValue);
    EXPECT_TRUE(query.evaluate(true));    // the total's condition is taken as true
    EXPECT_FALSE(query.evaluate(false));  // 5 > 100 is false, 10 > 30 too
    ageEntry->value = nullptr;
    total->value = nullptr;
    query.release();
}

// MatchMemo is called on its own, with a reader that takes the memo's text from the entry's value
// buffer, so no memo file is needed. The strings must stay alive while the entry points at them.
TEST_F(Select, MemoPatterns) {
    query.memoReader = &valueBufferMemoReader();
    FieldEntry memo;
    memo.fieldFlags = kFfMemo;
    std::string text = "Letters to John Smith, posted *";
    memo.value = reinterpret_cast<std::uint8_t*>(text.data());
    // A pattern has to cover the whole memo: "Letters to" fails for want of a closing star, and
    // "smith*" because the memo starts with another word. A backslash makes the star after it a
    // plain character, which matches the star the memo ends with. An empty pattern does not match
    // a memo with text.
    struct {
        const char* pattern;
        bool match;
    } const rows[] = {
        {"*smith*", true},     {"smith*", false},     {"letters*", true},
        {"Letters to", false}, {"*posted \\*", true}, {"*posted x\\*", false},
        {"", false},           {"*J?hn*", true},      {"*John Smith, posted *", true},
    };
    for (const auto& r : rows) EXPECT_EQ(query.MatchMemo(r.pattern, memo), r.match) << r.pattern;
    // An empty memo is a pointer to a lone terminator here, not a null pointer, and the empty
    // pattern matches it.
    std::string empty;
    memo.value = reinterpret_cast<std::uint8_t*>(empty.data());
    EXPECT_TRUE(query.MatchMemo("", memo));
    // A pattern longer than the editor allows is cut, never overrun.
    const std::string longPattern = "*" + std::string(200, 'x') + "*";
    // The memo has no x in it, so the pattern fails even after it is cut.
    EXPECT_FALSE(query.MatchMemo(longPattern.c_str(), memo));
}

// A memo pattern sees the whole memo, read from its memo file: the word is
// in four descriptions, each time past the first 255 characters.
TEST(SelectFixture, MemoPatternsReadTheWholeMemo) {
    KZ_SKIP_WITHOUT_SHARED_FIXTURES();
    CKzComposite model;
    std::string path = test::sharedFixture("xbase/infused-dbf/dbase_83.dbf").string();
    int slot = -1;
    ASSERT_EQ(test::xbase(model).mfopen(path, slot, true, "P"), EngineError::Ok);
    std::int32_t desc = -1, id = -1;
    for (std::size_t i = 0; i < model.fields.size(); ++i) {
        if (model.fields[i]->name == "DESC") desc = static_cast<std::int32_t>(i);
        if (model.fields[i]->name == "ID") id = static_cast<std::int32_t>(i);
    }
    ASSERT_GE(desc, 0);
    const char* const patterns[] = {"*temperature*", "*confections*"};
    // The records whose description holds the word, as dbfread reads them.
    auto oracle = [&](const char* word) {
        // The script gets the table's path and the word as arguments and prints the ID of each
        // record whose DESC contains the word, one per line. Its test is case-sensitive, so the
        // word must be spelled as in the table.
        const std::string cmd =
            "/usr/bin/python3 -c \"import sys\nfrom dbfread import DBF\n"
            "for r in DBF(sys.argv[1], char_decode_errors='replace'):\n"
            "    if sys.argv[2] in (r['DESC'] or ''): print(r['ID'])\" '" +
            path + "' '" + word + "'";
        std::vector<double> out;
        // If the command cannot run or prints nothing, the list stays empty. The caller treats
        // that as a failure, so a missing dbfread cannot pass for agreement.
        if (FILE* p = ::popen(cmd.c_str(), "r")) {
            double v = 0;
            while (std::fscanf(p, "%lf", &v) == 1) out.push_back(v);
            ::pclose(p);
        }
        return out;
    };
    for (const char* pattern : patterns) {
        SCOPED_TRACE(pattern);
        // Strips the two stars, so *temperature* is looked for as the plain word temperature.
        std::string word(pattern + 1);
        word.pop_back();
        const std::vector<double> want = oracle(word.c_str());
        ASSERT_FALSE(want.empty()) << "dbfread found no record";
        QueryCodeWriter w;
        w.field(desc);
        w.op(1);
        w.text(pattern, true);
        w.end();
        w.finish();
        ASSERT_TRUE(model.query.code.assign(w.bytes()));
        for (auto& f : model.fields) f->fieldFlags |= kFfUsed;
        ASSERT_EQ(model.BuildEvaluationOrder(), nullptr);
        ASSERT_EQ(model.PrepareRecordAccess(0), EngineError::Ok);
        ASSERT_EQ(model.RewindToScopeStart(), 0);
        // A new query for each pattern, which lives only for this turn of the loop. It is attached
        // once compiled, and has to be taken off the model again before the turn ends.
        CompiledQuery query(model);
        ASSERT_EQ(query.compile(), QueryCompileError::None);
        model.recordQuery = &query;
        std::vector<double> got;
        EngineError r = EngineError::Ok;
        // Rejected records keep the loop going but only accepted ones are collected; any other
        // result ends it.
        while ((r = model.mfrdnext(nullptr, r)) == EngineError::Ok || r == EngineError::RecordRejected)
            if (r == EngineError::Ok) got.push_back(model.GetFieldEntry(id)->numberValue());
        EXPECT_EQ(r, EngineError::NoMoreRecords);
        // The IDs are compared in sequence, so the order of the records must agree as well as the
        // selection.
        EXPECT_EQ(got, want);
        model.recordQuery = &noRecordQuery();
        model.EndRecordAccess();
    }
}

}  // namespace
}  // namespace kz
