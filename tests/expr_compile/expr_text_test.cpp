/*
 * Tests the text steps around compilation, without a model. Prescanning upper-cases an expression,
 * replaces its operators and records where quoted text lies; number literals yield a value and a
 * decimals byte; short years in dates are widened inside the string they are given. The last tests
 * pin the message shown for each definition error code. The cases are mostly tables of input and
 * expected output, with limits tested on both sides where the exact limit matters.
 */
#include <gtest/gtest.h>

#include <string>

#include "expr/definitions/definition_errors.h"
#include "expr/compile/expr_text.h"

namespace kz::expr {
namespace {

// Returns exactly the scanned length of the work text, and hands the scan's code to callers that
// pass a result pointer.
std::string prescanned(const std::string& text, int* result = nullptr) {
    PrescannedText p;
    int r = prescanExpression(text, p);
    if (result) *result = r;
    return std::string(p.text, std::size_t(p.length));
}

TEST(Prescan, UpperCasesAndMarksOperatorsOutsideQuotes) {
    // The replacements keep the length: .AND. becomes !AND! and -> becomes ::, so positions in the
    // scanned text still match the source. Square brackets quote just as the two quote marks do.
    // In the last case the backslash keeps the quote from opening a string, so abc is upper-cased
    // and no unterminated string is reported.
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"a.and.b", "A!AND!B"},
        {"'x.AND.y'", "'x.AND.y'"},
        {"cust->name + \"a->b\"", "CUST::NAME + \"a->b\""},
        {".not. x .or. .t.", "!NOT! X !OR! !T!"},
        {"[mixed Case]", "[mixed Case]"},
        {"\\'abc", "\\'ABC"},
    };
    for (const auto& c : cases) {
        // Starts at a value that is not success, so a code that was never stored would fail the
        // check.
        int r = -1;
        EXPECT_EQ(prescanned(c.in, &r), c.out) << c.in;
        EXPECT_EQ(r, 0) << c.in;
    }
}

TEST(Prescan, RecordsQuotedRegionsAndRefusesOpenOnes) {
    PrescannedText p;
    ASSERT_EQ(prescanExpression("a + 'bc' + [d]", p), 0);
    // Regions are pairs of first and last position, counted from zero, inclusive and without the
    // quotes. In this text the quote stands at 4, so bc is 5 to 6; the single d is both first and
    // last at 12.
    ASSERT_EQ(p.regionCount, 2);
    EXPECT_EQ(p.regions[0], 5);
    EXPECT_EQ(p.regions[1], 6);
    EXPECT_EQ(p.regions[2], 12);
    EXPECT_EQ(p.regions[3], 12);
    EXPECT_EQ(prescanExpression("'abc", p), kErrUnterminatedString);
    EXPECT_EQ(prescanExpression("[abc", p), kErrUnterminatedString);
}

TEST(Prescan, RefusesTextsBeyondTheWorkArea) {
    PrescannedText p;
    // The longest accepted text is 1023 characters; one more overflows.
    EXPECT_EQ(prescanExpression(std::string(1023, 'A'), p), 0);
    EXPECT_EQ(prescanExpression(std::string(1024, 'A'), p), kErrTextOverflow);
    // This text is only 200 * 4 + 1 = 801 characters, well within the length limit, so the refusal
    // comes from its 200 quoted regions.
    std::string many;
    for (int i = 0; i < 200; ++i) many += "'a'+";
    many += "1";
    EXPECT_EQ(prescanExpression(many, p), kErrTextOverflow);
}

TEST(NumberLiteral, DecimalsByteAndValue) {
    // The decimals byte is 0 without a point and otherwise one more than the digits after it: 12.
    // gives 1 and 12.50 gives 3. That keeps 12 and 12. apart although their values are equal. A
    // lone point is accepted as zero, while a second point, an exponent or an empty text is
    // refused.
    struct Case {
        const char* in;
        bool ok;
        int decimals;
        double value;
    } cases[] = {
        {"12", true, 0, 12},  {"12.", true, 1, 12},   {"12.50", true, 3, 12.5}, {".", true, 1, 0},
        {".5", true, 2, 0.5}, {"1.2.3", false, 0, 0}, {"1E5", false, 0, 0},     {"", false, 0, 0},
    };
    for (const auto& c : cases) {
        // Both outputs start at values no accepted case expects, so one left unset shows up. After
        // a refusal they are not checked.
        std::uint8_t d = 99;
        double v = -1;
        EXPECT_EQ(parseNumberLiteral(c.in, d, v), c.ok) << c.in;
        if (c.ok) {
            EXPECT_EQ(d, c.decimals) << c.in;
            EXPECT_EQ(v, c.value) << c.in;
        }
    }
}

TEST(DateLiterals, TwoDigitYearsWiden) {
    // Only the year 5 is widened, to 2005. The three-digit year 105 and the empty literal stay as
    // they are, and so does the text between the literals.
    std::string t = "X > {1/2/5} .AND. Y < {1/2/105} .OR. Z = {}";
    EXPECT_TRUE(expandDateLiterals(t, DateOrder::DayMonthYear, '/', 2026, false, 183));
    EXPECT_EQ(t, "X > {1/2/2005} .AND. Y < {1/2/105} .OR. Z = {}");

    // The separator passed is a slash, yet dashes here and points below are accepted and kept. The
    // time after the date is left alone.
    std::string d = "12-31-99 10:00";
    EXPECT_TRUE(expandDateYear(d, DateOrder::MonthDayYear, '/', 1998, false, 183));
    EXPECT_EQ(d, "12-31-1999 10:00");
    // The year is taken from the first place in this order. With the flag true, 5 becomes 1905,
    // where the same base year with false gave 2005 above.
    std::string y = "5.1.2";
    EXPECT_TRUE(expandDateYear(y, DateOrder::YearMonthDay, '/', 2026, true, 183));
    EXPECT_EQ(y, "1905.1.2");
    // With no third part there is no year to widen, and the call answers false.
    std::string one = "12/31";
    EXPECT_FALSE(expandDateYear(one, DateOrder::MonthDayYear, '/', 2026, false, 183));
}

TEST(DefinitionErrors, CodesWithoutTextShowSyntaxError) {
    // Code 3 lies inside the table but has no text, and 99 lies beyond its end; both fall back to
    // the same message.
    EXPECT_EQ(definitionErrorText(3), "Syntax error");
    EXPECT_EQ(definitionErrorText(99), "Syntax error");
    EXPECT_EQ(definitionErrorText(68), "Default value must be a constant");
    // The name takes the place of the %s in the text of code 43.
    EXPECT_EQ(definitionErrorMessage(43, "TOTAL"), "Circular calculations. Cannot evaluate TOTAL");
}

// Every code of the table with the text the dialogs show for it, in both
// editions (the SQL edition has its own 62 and texts for 63, 64 and 67).
TEST(DefinitionErrors, TheWholeTableInBothEditions) {
    // The position in the array is the error code, so the order must not change. A null entry
    // stands for a code without a text of its own, for which the loop expects the fallback.
    // Entries missing at the end would be null too, so a code added without a text here is
    // expected to show Syntax error.
    const char* texts[kDefinitionErrorCount] = {
        "Syntax error",
        "Syntax error",
        "Too many arguments",
        nullptr,
        "Invalid argument",
        "Required argument",
        "Invalid operation",
        nullptr,
        nullptr,
        "Calculation code overflow",
        "Syntax stack overflow",
        "Unbalanced parenthesis",
        "Unrecognized name or operator",
        "Unterminated string",
        nullptr,
        "Duplicate field name must have table alias qualifier",
        nullptr,
        "Invalid number of arguments",
        "Function requires field name argument",
        "Data directory does not exist",
        "Too many nested IIFs",
        "Use of invalid user function",
        "Cannot query on running total if any totals are pre-processed",
        "Can query only on highest level pre-processed totals",
        "Insufficient memory",
        "Calculation buffer overflow",
        "Type cannot be changed. Field used in query",
        "Cannot use page total field to control line printing",
        "Unsupported totals sort",
        "Cannot sort or group on running-total-related field",
        "Cannot skip if linking field is total-related",
        "Cannot sort or group on page number field",
        "Cannot link with page number field",
        "Cannot query on page number field",
        "Cannot link with composite record number field",
        "Cannot query on composite record number field",
        "Cannot sort on composite record number field",
        "Cannot sort or group on memo field",
        "Cannot link with memo field",
        "Cannot sort or group on PREVIOUS()-related field",
        "Cannot sort on self-referencing field",
        "Type cannot be changed. Field is linking field",
        "Type cannot be changed. Field is totaled",
        "Circular calculations. Cannot evaluate %s",
        "Not a valid report field name",
        "Field name already used",
        "Name in use",
        "No opening parenthesis",
        "Invalid argument name",
        "No closing parenthesis",
        "Invalid function name",
        "Argument name in use",
        "Missing argument",
        "First four characters of name not unique",
        "User function used in linking field '%s'",
        "Invalid date value",
        "Illegal use of QUERY()",
        "Cannot use QUERY() in a user-defined function",
        "QUERY() used indirectly",
        "Function used in another function cannot contain QUERY()",
        "Function used in the query cannot contain QUERY()",
        "Change would cause invalid running total query",
        "Field is no longer in database",
        nullptr,
        nullptr,
        "Condition cannot depend on a total",
        "Condition cannot be memo field",
        nullptr,
        "Default value must be a constant",
    };
    for (int code = 0; code < kDefinitionErrorCount; ++code) {
        const std::string expected = texts[code] ? texts[code] : "Syntax error";
        // Leaving the edition out must give the same text as asking for Xbase. Codes 43 and 54 are
        // compared with their %s still in place, since this call fills in no name.
        EXPECT_EQ(definitionErrorText(code), expected) << code;
        EXPECT_EQ(definitionErrorText(code, Edition::Xbase), expected) << code;
        if (code != 62 && code != 63 && code != 64 && code != 67) {
            EXPECT_EQ(definitionErrorText(code, Edition::Sql), expected) << code;
        }
    }
    // These four are left out of the loop's SQL check. For 63, 64 and 67 the Xbase edition has
    // only the fallback, while 62 has a different text in each edition.
    EXPECT_EQ(definitionErrorText(62, Edition::Sql), "From-field is no longer in table");
    EXPECT_EQ(definitionErrorText(63, Edition::Sql), "Change would make calculated join field untranslatable");
    EXPECT_EQ(definitionErrorText(64, Edition::Sql), "The SQLEXP() function is not supported in user-SQL reports.");
    EXPECT_EQ(definitionErrorText(67, Edition::Sql),
              "The SQLEXP() function is not supported in User Defined Functions.");
}

}  // namespace
}  // namespace kz::expr
