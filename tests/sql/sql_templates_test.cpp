// The operator and function templates: placeholders filled, ODBC scalar
// functions escaped only when the driver has them, date-time literals.
#include <gtest/gtest.h>

#include <sqlext.h>

#include "services/calendar.h"
#include "sql/date_literals.h"
#include "sql/sql_templates.h"

namespace kz::sql {
namespace {

TEST(SqlTemplates, PlaceholdersAreFilled) {
    struct Case {
        const char* tmpl;
        std::vector<std::string> arguments;
        const char* expected;
    } cases[] = {
        {"%1 * %2", {"a", "2.5"}, "a * 2.5"},
        {"strftime('%%Y', %1)", {"d"}, "strftime('%Y', d)"},
        {"%1%x%3", {"a", "b"}, "a"},  // "%x" dropped, a missing argument empty
        {"x%", {}, "x"},
    };
    for (const Case& c : cases) EXPECT_EQ(FillTemplate(c.tmpl, c.arguments), c.expected) << c.tmpl;
    EXPECT_EQ(SqlFunctionKey(10), "UPPER");
    EXPECT_EQ(SqlFunctionKey(73), "STRREP");
    EXPECT_EQ(SqlFunctionKey(134), "NOW");
    EXPECT_EQ(SqlFunctionKey(105), "");
    EXPECT_EQ(SqlOperatorKey(2), "div");
    EXPECT_EQ(SqlOperatorKey(41), "DateFormat");
    EXPECT_EQ(SqlOperatorKey(8), "");
}

TEST(SqlTemplates, ScalarFunctionsOnlyWhenTheDriverHasThem) {
    const OdbcInfoLong driver = [](int type) -> std::optional<std::uint32_t> {
        if (type == SQL_STRING_FUNCTIONS) return SQL_FN_STR_UCASE | SQL_FN_STR_LTRIM;
        if (type == SQL_NUMERIC_FUNCTIONS) return SQL_FN_NUM_ABS;
        return std::nullopt;
    };
    EXPECT_EQ(WrapScalarFunctions("UCASE(%1)", driver), "{fn UCASE(%1)}");
    EXPECT_EQ(WrapScalarFunctions("ucase(ltrim(%1))", driver), "{fn ucase({fn ltrim(%1)})}");
    EXPECT_EQ(WrapScalarFunctions("abs(%1) + abs(%2)", driver), "{fn abs(%1)} + {fn abs(%2)}");
    // A function the driver lacks, a name that only begins a known one, or
    // none at all: no template.
    EXPECT_EQ(WrapScalarFunctions("LCASE(%1)", driver), "");
    EXPECT_EQ(WrapScalarFunctions("UCAS(%1)", driver), "");
    EXPECT_EQ(WrapScalarFunctions("MYFUNC(%1)", driver), "");
    EXPECT_EQ(WrapScalarFunctions("UCASE(%1", driver), "");
    EXPECT_EQ(WrapScalarFunctions("UCASE(%1)", {}), "");
}

TEST(SqlTemplates, DateTimeLiterals) {
    const std::int32_t day = dayFromYmd(1999, 12, 31);
    const double micros = ((13 * 60 + 5) * 60 + 9) * 1e6 + 250000;
    EXPECT_EQ(FormatDateTimeLiteral(day, micros, ""), "{ts '1999-12-31 13:05:09.250000'}");
    EXPECT_EQ(FormatDateTimeLiteral(day, micros, "%dd.%mm.%yyyy %h:%m:%s"), "31.12.1999 13:05:09");
    EXPECT_EQ(FormatDateTimeLiteral(day, micros, "'%yy%MM%DD'"), "'991231'");
    // A date's template knows no time keys: they stay as they stand.
    EXPECT_EQ(FormatDateLiteral(day, "{d '%yyyy-%mm-%dd'}"), "{d '1999-12-31'}");
    EXPECT_EQ(FormatDateLiteral(day, "%DD/%MM/%YY %h:%m"), "31/12/99 %h:%m");
    EXPECT_EQ(FormatDateLiteral(day, "%yyy"), "99y");
}

}  // namespace
}  // namespace kz::sql
