#pragma once
// The text side of the expression language that needs no record model: the
// pre-scan of an expression into its working copy, number literals, the
// widening of two-digit years in date literals.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace kz::expr {

// Longest expression text with its spare room and terminator.
constexpr int kExprTextLimit = 1024;
// Longest filter text a run is given (a viewer's RI_FILTER, which a
// conversation line carries up to its page) with its terminator: such a
// text is compiled for the run and never stored with a report.
constexpr int kFilterTextLimit = 4096;
// Quoted regions a text may hold (the list keeps a terminating entry).
constexpr int kMaxQuotedRegions = 199;

// The five operator words and the plain logical words, from the string
// table (a language resource may change them).
struct ExpressionWords {
    // .AND. .OR. .NOT. .T. .F.
    std::array<std::string, 5> operatorWords;
    std::array<int, 5> innerLength{};  // length without the two dots
    // TRUE YES ON FALSE NO OFF AND OR NOT
    std::array<std::string, 9> plainWords;
    std::string trueText;   // "True"
    std::string falseText;  // "False"
};
// The words, loaded on first use.
const ExpressionWords& expressionWords();
// Loads the words from the string table again (shipped texts when an id is
// absent).
void loadExpressionWords();

// The prepared working copy of a text.
struct PrescannedText {
    char text[kFilterTextLimit] = {};
    int length = 0;
    // Pairs of offsets (first and last character inside the quotes).
    int regionCount = 0;
    std::array<std::int16_t, 2 * kMaxQuotedRegions> regions{};
};

// Prepares the working copy: upper-cases outside quotes, records the quoted
// regions, marks operator words (.AND. becomes !AND!) and turns "->" into
// "::" (unless sqlEdition). Answers 0, kErrUnterminatedString when a quote
// is not closed, or kErrTextOverflow when the text is not shorter than
// limit (at most kFilterTextLimit) or holds too many quoted regions.
int prescanExpression(std::string_view text, PrescannedText& out, bool sqlEdition = false, int limit = kExprTextLimit);

// The stored form of an expression text: upper-cased outside quotes, with
// the blanks inside string literals turned into the space-dot character.
// A text that does not pre-scan is returned unchanged.
std::string storedExpressionText(std::string_view text, unsigned char spaceDot, bool sqlEdition = false);

// A number literal: digits and at most one point, no sign, no exponent.
// decimals gets 0 without a point, else 1 + the digits after it.
bool parseNumberLiteral(std::string_view name, std::uint8_t& decimals, double& value);

// Date orders of the report's short-date picture.
enum class DateOrder { MonthDayYear, DayMonthYear, YearMonthDay };

// Widens a one- or two-digit year inside a date text; true when changed.
bool expandDateYear(std::string& dateText, DateOrder order, char dateSeparator, int currentYear, bool force19,
                    unsigned char spaceDot);
// Widens the years of every non-empty brace pair of an expression text.
bool expandDateLiterals(std::string& text, DateOrder order, char dateSeparator, int currentYear, bool force19,
                        unsigned char spaceDot);

}  // namespace kz::expr
