// The report's query in plain words: one line's description and the whole
// text the QUERY() function shows.
#include <gtest/gtest.h>

#include "compile_fixture.h"
#include "expr/query/query_text.h"
#include "model/query_code.h"

namespace kz::expr::test {
namespace {

TEST(QueryText, LinesDescribeThemselves) {
    CompilerModel m;
    auto line = [](int connective, int open, int field, std::uint8_t op, std::string value, int close,
                   int compared = -2) {
        QueryLine l;
        l.connective = static_cast<std::uint8_t>(connective);
        l.openBrackets = static_cast<std::uint8_t>(open);
        l.fieldId = field;
        l.op = op;
        l.valueText = std::move(value);
        l.closeBrackets = static_cast<std::uint8_t>(close);
        l.comparedField = compared;
        return l;
    };
    struct {
        QueryLine line;
        const char* text;
    } const rows[] = {
        {line(1, 1, m.amount, 3, "100", 1), "and (CUST->AMOUNT is greater than 100)"},
        {line(2, 0, m.name, 1, "", 0), "or CUST->NAME is equal to \"\""},
        {line(0, 0, m.amount, 1, "", 0), "CUST->AMOUNT is equal to "},
        {line(0, 0, -1, 9, "1,2", 2), "??? is in the list 1,2))"},
        {line(0, 0, m.qty, 6, "ignored", 0, m.amount), "ORD->QTY is less than or equal to CUST->AMOUNT"},
        {line(0, 0, m.qty, 2, "", 0, -1), "ORD->QTY is not equal to ???"},
        // The SQL edition's null tests compare with nothing.
        {line(1, 1, m.name, 13, "", 1), "and (CUST->NAME is null)"},
        {line(0, 0, m.amount, 14, "", 0), "CUST->AMOUNT is not null"},
    };
    for (const auto& r : rows) EXPECT_EQ(DescribeQueryLine(m.model, r.line), r.text);
}

TEST(QueryText, TheWholeQueryFitsOrIsEmpty) {
    CompilerModel m;
    QueryEnvironment env;
    std::string text;
    EXPECT_FALSE(GetQueryText(m.model, env, 1000, text));  // no query
    // Each condition is written in the order field, operator, operand, end, with the connective
    // between two conditions; `connective(true)` comes out as "or" in the text below.
    QueryCodeWriter w;
    w.field(m.amount);
    w.op(3);
    w.number(100);
    w.end();
    w.connective(true);
    w.field(m.name);
    w.op(1);
    w.text("Smith", false);
    w.end();
    w.finish();
    ASSERT_TRUE(m.model.query.code.assign(w.take()));
    ASSERT_TRUE(GetQueryText(m.model, env, 1000, text));
    const std::string whole =
        "Include all records where CUST->AMOUNT is greater than 100 or CUST->NAME is equal to \"Smith\"";
    EXPECT_EQ(text, whole);
    // The limit counts characters with no room for a terminator: a limit equal to the length is
    // enough. One less makes the call fail and also clears the text left by the previous call.
    EXPECT_TRUE(GetQueryText(m.model, env, whole.size(), text));
    EXPECT_FALSE(GetQueryText(m.model, env, whole.size() - 1, text));  // never a cut text
    EXPECT_TRUE(text.empty());
}

}  // namespace
}  // namespace kz::expr::test
