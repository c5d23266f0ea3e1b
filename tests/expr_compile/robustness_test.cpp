// Whatever text reaches the compiler, it answers a code and a position
// inside the text, or code that the verifier of stored code accepts.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "compile_fixture.h"
#include "expr/definitions/definition_errors.h"
#include "expr/run/expr_code.h"

namespace kz::expr::test {
namespace {

// One model serves all the rounds, so anything a failed compile left behind would be carried into
// the texts that follow.
TEST(Robustness, RandomTextsGiveAnErrorOrVerifiedCode) {
    CompilerModel m;
    // Whole operands are mixed with fragments that cannot stand alone, such as a single quote or a
    // function name with an open bracket, so both correct and broken texts come up.
    const char* pieces[] = {"AMOUNT",  "QTY",       "CUST->NAME", "NOTES",   "DUE",
                            "PAID",    "STAMP",     "CLOCK",      "1",       "2.5",
                            "'a'",     "''",        "\"b c\"",    "[x]",     "{01/02/2005}",
                            "{10:30}", "{}",        "+",          "-",       "*",
                            "/",       "^",         "%",          "$",       "=",
                            "<>",      "#",         "<",          ">=",      ".AND.",
                            ".OR.",    ".NOT.",     ".T.",        "(",       ")",
                            ",",       "IIF(",      "CASE(",      "INLIST(", "STR(",
                            "DATE()",  "PREVIOUS(", "DTEADD(",    "DAY",     "HH:MM",
                            "RECNO(",  "ORD",       "'",          "!",       "->",
                            "\\",      "QUERY()"};
    // The seed is fixed so that a failing text comes up again on the next run with the same
    // library.
    std::mt19937 rng(12345);
    // Both bounds of the distribution are inclusive, hence the minus one.
    std::uniform_int_distribution<int> pick(0, int(std::size(pieces)) - 1);
    std::uniform_int_distribution<int> count(1, 14);
    int compiled = 0;
    for (int round = 0; round < 4000; ++round) {
        std::string text;
        // A text has 1 to 14 pieces. The blank after each keeps neighbours from merging into one
        // token, except inside an open string.
        for (int n = count(rng); n > 0; --n) {
            text += pieces[pick(rng)];
            text += ' ';
        }
        Compiled r = m.compile(text);
        if (r.error == 0) {
            ++compiled;
            CodeLimits limits;
            limits.fieldCount = m.model.fieldCount();
            EXPECT_EQ(verifyCode(r.code.data(), r.code.size(), limits), 0) << text;
        } else {
            EXPECT_GT(r.error, 0) << text;
            EXPECT_LT(r.error, kDefinitionErrorCount) << text;
            EXPECT_GE(r.position, 0) << text;
            // The position may equal the length, which points just past the last character, as for
            // a text that ends too early.
            EXPECT_LE(r.position, int(text.size())) << text;
        }
    }
    // Without this the test would pass even if every text were refused and the verifier never ran.
    EXPECT_GT(compiled, 0);
}

}  // namespace
}  // namespace kz::expr::test
