// User statements: kinds and result names, parameters and their
// replacement lists, the false condition, and what outside text may hold.
#include <gtest/gtest.h>

#include "sql/user_sql.h"

namespace kz::sql {
namespace {

// The rows fall into plain selects, reportview definitions and exec calls. Leading blanks are
// skipped by moving the start, not by cutting the text: "  select a from t" has to give a start of
// 2.
TEST(UserSql, StatementKinds) {
    const struct {
        const char* text;
        // Decides whether the word exec stays in what runs. For "exec MYPROC 1", false puts the
        // start at 5, behind "exec ", and true leaves it at 0; the result name is MYPROC either
        // way.
        bool passExec;
        UserSqlError code;
        const char* runs;  // the statement from its start
        // RESULT is the name when the text gives none of its own.
        const char* result;
        // Names come without their surrounding blanks, and an empty place between commas is kept
        // as "", so "(A,,B)" yields three entries and B stays third.
        std::vector<std::string> fields;
    } cases[] = {
        {"  select a from t", false, UserSqlError::Ok, "select a from t", "RESULT", {}},
        {"define reportview V (A, B ) as select x, y from t",
         false,
         UserSqlError::Ok,
         "select x, y from t",
         "V",
         {"A", "B"}},
        {"define reportview V(A,,B) as select x from t",
         false,
         UserSqlError::Ok,
         "select x from t",
         "V",
         {"A", "", "B"}},
        {"exec MYPROC 1", false, UserSqlError::Ok, "MYPROC 1", "MYPROC", {}},
        {"exec MYPROC 1", true, UserSqlError::Ok, "exec MYPROC 1", "MYPROC", {}},
        {"  \t", false, UserSqlError::EmptyStatement, "", "RESULT", {}},
        {"define view V (A) as select 1", false, UserSqlError::MissingReportView, "", "", {}},
        {"define reportview", false, UserSqlError::MissingViewName, "", "", {}},
        {"define reportview V A as select 1", false, UserSqlError::InvalidNameList, "", "", {}},
        {"define reportview V (A as select 1", false, UserSqlError::InvalidNameList, "", "", {}},
        {"define reportview V (A) select 1", false, UserSqlError::MissingAs, "", "", {}},
        {"define reportview V (A) as 1", false, UserSqlError::MissingSelect, "", "", {}},
        {"exec", false, UserSqlError::MissingProcedure, "", "", {}},
        {"with x as (select 1) select * from x",
         false,
         UserSqlError::Ok,
         "with x as (select 1) select * from x",
         "RESULT",
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        ParsedStatement p;
        // A wrong code ends the whole test here, so later rows don't run; the trace above names
        // the row that failed.
        ASSERT_EQ(ParseStatementKind(c.text, c.passExec, p), c.code);
        // For a refused text only the code is compared, so the last three columns of such a row
        // have no effect.
        if (c.code != UserSqlError::Ok) continue;
        // The start is an offset into the caller's text, which must therefore be kept to cut the
        // statement out of it.
        EXPECT_EQ(std::string(c.text).substr(p.start), c.runs);
        EXPECT_EQ(p.resultName, c.result);
        EXPECT_EQ(p.resultFields, c.fields);
    }
}

TEST(UserSql, ParametersAndTheirReplacements) {
    const struct {
        const char* statement;
        // Entries match parameters by position. An empty entry keeps the value written in the
        // statement, so ",<<'z'>>" leaves 1 and replaces only the second. A trailing comma counts
        // as such an empty entry; without it, one entry for two parameters is refused with 3039.
        const char* list;
        const char* out;  // null: refused
        int code;
    } cases[] = {
        {"select * from t where a = <<1>> and b = '<<x>>'", "", "select * from t where a = 1 and b = 'x'", 0},
        {"select * from t where a = <<1>> and b = <<2>>", " <<7>> ,", "select * from t where a = 7 and b = 2", 0},
        {"select * from t where a = <<1>> and b = <<2>>", ",<<'z'>>", "select * from t where a = 1 and b = 'z'", 0},
        {"select <<1>>, <<2>>", "<<3>>", nullptr, 3039},
        {"select <<1>>, <<2>>", "<<3>>,<<4>>,<<5>>", nullptr, 3036},
        {"select <<1>>", "x", nullptr, 3033},
        {"select <<1>>", "<<3", nullptr, 3034},
        {"select <<1 from t", "", nullptr, 3037},
        // A replacement from outside may not end the statement or comment it out.
        {"select * from t where a = <<1>>", "<<1; delete from t>>", nullptr, 3033},
        {"select * from t where a = <<1>>", "<<1 -- rest>>", nullptr, 3033},
        {"select * from t where a = <<1>>", "<<'a;b'>>", "select * from t where a = 'a;b'", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.statement + std::string(" / ") + c.list);
        const Substitution s = SubstituteParameters(c.statement, c.list);
        // A null in the table stands for a refusal, where code and message are checked instead of
        // the text.
        if (c.out) {
            ASSERT_TRUE(s.text) << s.message;
            EXPECT_EQ(*s.text, c.out);
        } else {
            EXPECT_FALSE(s.text);
            EXPECT_EQ(s.code, c.code);
            // Searching backwards from position 0 can match only at the very start, so this tests
            // the prefix.
            EXPECT_EQ(s.message.rfind("SELECT parameter substitution: ", 0), 0u);
        }
    }
    EXPECT_EQ(SubstituteParameters("select <<1>>, <<2>>", "<<3>>").message,
              "SELECT parameter substitution: too few replacement parameters on RI_REPLACE line");
}

// 1 = 2 holds for no row. An existing condition is put in brackets because AND binds tighter than
// OR: without them, "1 = 2 and a = 1 or b = 2" would still let rows through. The addition goes in
// front of group by, order by or union, and both selects of a union get their own. Blanks count in
// the comparison.
TEST(UserSql, FalseCondition) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"select a from t where b > 1 order by a", "select a from t where  ( 1 = 2 ) and ( b > 1  ) order by a"},
        {"select a from t", "select a from t where 1 = 2 "},
        {"select a from t group by a", "select a from t  where 1 = 2 group by a"},
        {"select a from t union select b from u where c = 1",
         "select a from t  where 1 = 2 union select b from u where  ( 1 = 2 ) and ( c = 1 ) "},
        // The keyword search does not look for word starts (the probe then
        // fails and the statement itself is described).
        {"select somewhere from t", "select somewhere  ( 1 = 2 ) and ( from t ) "},
    };
    for (const auto& c : cases) EXPECT_EQ(AddFalseCondition(c.in), c.out) << c.in;
}

TEST(UserSql, WhatOutsideTextMayHold) {
    const struct {
        const char* text;
        // Semicolons and comment marks matter only outside quotes, single or double. A quote left
        // open is refused, while the doubled one in 'it''s' leaves the text closed.
        bool fragmentSafe;
    } fragments[] = {
        {"region = 'West'", true},      {"name = 'a;b' and x = \"c--d\"", true},
        {"1 = 1; drop table t", false}, {"a = 1 -- and b = 2", false},
        {"a = 1 /* x */", false},       {"name = 'open", false},
        {"name = 'it''s'", true},
    };
    for (const auto& f : fragments) EXPECT_EQ(isOutsideFragmentSafe(f.text, nullptr), f.fragmentSafe) << f.text;

    // A condition also keeps to the brackets it is set in.
    const struct {
        const char* text;
        // Equal numbers of brackets aren't enough: ")(" closes one it never opened. Set in
        // brackets, "1=1) OR (1=1" would become "(1=1) OR (1=1)" and break out of the condition
        // around it. Brackets inside quotes don't count.
        bool safe;
    } conditions[] = {
        {"(a = 1 or b = 2) and c = ')'", true},
        {"name = '(' and x = \"a)\"", true},
        {"1=1) OR (1=1", false},
        {"a = 1) or (1 = 1", false},
        {"((a = 1)", false},
        {"a = 1)", false},
        {")(", false},
        {"a = 1; drop table t", false},
    };
    for (const auto& c : conditions) {
        // Declared afresh for each row, so a reason left by an earlier refusal can't satisfy the
        // check below.
        std::string why;
        EXPECT_EQ(isOutsideConditionSafe(c.text, &why), c.safe) << c.text;
        if (!c.safe) {
            EXPECT_FALSE(why.empty()) << c.text;
        }
    }

    const struct {
        const char* text;
        bool allowExec;
        // A semicolon may end the statement but not be followed by another one, and inside quotes
        // it is plain data.
        bool allowed;
    } statements[] = {
        {"select * from t;", false, true},
        {"SELECT * from t where a = ';'", false, true},
        {"select * from t; delete from t", false, false},
        {"delete from t", false, false},
        {"update t set a = 1", false, false},
        {"exec proc", false, false},
        {"exec proc", true, true},
        {"define reportview V (A) as select a from t", false, true},
    };
    for (const auto& s : statements)
        EXPECT_EQ(isReportStatementAllowed(s.text, s.allowExec, nullptr), s.allowed) << s.text;
}

}  // namespace
}  // namespace kz::sql
