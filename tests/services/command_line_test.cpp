// The designer's command-line tokenizer and switch checks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "services/command_line.h"
#include "tests/support/test_support.h"

namespace {

using kz::CommandLineOptions;
using kz::CommandLineTable;
using kz::Edition;

std::vector<std::string> args(const CommandLineTable& t) {
    std::vector<std::string> out;
    for (int i = 1; i < t.count; ++i) out.emplace_back(t.arg(i));
    return out;
}

struct SplitCase {
    const char* text;
    std::vector<std::string> expected;
};

TEST(SplitCommandLine, QuotingAndBlanks) {
    const SplitCase cases[] = {
        {"", {}},
        {"   ", {}},
        {"a b", {"a", "b"}},
        {"  a   b  ", {"a", "b"}},
        {"a\tb", {"a", "b"}},
        {"\"C:\\My Reports\\x.kzd\"", {"C:\\My Reports\\x.kzd"}},
        {"ab\"c d\"ef g", {"abc def", "g"}},
        {"\"unclosed rest of line", {"unclosed rest of line"}},
        {"\"\" x", {"", "x"}},
        {"a\\\"b", {"a\"b"}},                            // \" outside a quoted part
        {"\"say \\\"hi\\\" now\"", {"say \"hi\" now"}},  // and inside one
        {"C:\\dir\\file", {"C:\\dir\\file"}},            // other backslashes stay
    };
    for (const auto& c : cases) {
        CommandLineTable t;
        ASSERT_TRUE(kz::splitCommandLine(c.text, t)) << c.text;
        EXPECT_EQ(args(t), c.expected) << c.text;
        EXPECT_EQ(t.entry[0], -1);
        EXPECT_EQ(t.entry[t.count], -1);
    }
}

TEST(SplitCommandLine, StoreAndTableLimits) {
    CommandLineTable t;
    // 199 characters and the zero fill the 200-character store exactly.
    EXPECT_TRUE(kz::splitCommandLine(std::string(199, 'a'), t));
    EXPECT_FALSE(kz::splitCommandLine(std::string(200, 'a'), t));
    // The second argument must fit behind the first and its zero.
    EXPECT_TRUE(kz::splitCommandLine(std::string(99, 'a') + " " + std::string(99, 'b'), t));
    EXPECT_FALSE(kz::splitCommandLine(std::string(99, 'a') + " " + std::string(100, 'b'), t));

    std::string many;
    for (int i = 0; i < 51; ++i) many += "a ";
    EXPECT_TRUE(kz::splitCommandLine(many, t));
    EXPECT_EQ(t.count, 52);
    EXPECT_FALSE(kz::splitCommandLine(many + "b", t));  // a 52nd argument

    // Blanks kept behind an argument count against the store: a line whose
    // kept blanks would run past it is refused instead of overrunning it.
    std::string blanks = std::string(150, 'a') + std::string(60, ' ') + "b";
    EXPECT_FALSE(kz::splitCommandLine(blanks, t));
    // Trailing blanks are not kept and make no argument.
    EXPECT_TRUE(kz::splitCommandLine(std::string(190, 'a') + std::string(30, ' '), t));
    EXPECT_EQ(t.count, 2);
}

TEST(JoinArgv, RoundTripsThroughTheTokenizer) {
    const std::vector<std::vector<std::string>> cases = {
        {"/Rsales.kzd"},
        {"C:\\My Reports\\sales.kzd"},
        {"with \"quotes\" inside", "x"},
        {"ends in backslash \\", "\\"},
        {"", "a\\\"b", "tab\there"},
        {"a\\ b"},
    };
    for (const auto& c : cases) {
        CommandLineTable t;
        ASSERT_TRUE(kz::splitCommandLine(kz::joinArgv(c), t)) << kz::joinArgv(c);
        EXPECT_EQ(args(t), c) << kz::joinArgv(c);
    }
}

struct ParseCase {
    const char* text;
    bool ok;
};

TEST(ParseCommandLine, SwitchChecks) {
    const ParseCase cases[] = {
        {"/Rreport.kzd", true},
        {"/rreport.kzd /lsales.qv5", true},
        {"/Rreport /Rother", false},
        {"/Lsales.qv5 /Sscript.txt", false},  // /S after /L
        {"/Sscript.txt /Lsales.qv5", true},   // parsing stopped at /S
        {"/Tcust.dbf /Icust.dbf", false},
        {"/Icust.dbf /Tcust.dbf", false},
        {"/X /X", true},
        {"/G /G", false},
        {"/Gwhatever", true},
        {"/Ouser /Ouser2", false},
        {"/Dlib /Dlib", false},
        {"/Q", false},
        {"/", false},
        {"/E;x", false},      // SQL edition only
        {"/Nsource", false},  // SQL edition only
        {"table.dbf", true},
        {"sales.QV5", true},
        {"sales.qx1", true},
        {"sales.qv55", false},  // extension of four letters
        {"notes.txt", false},
        {"a.dbf b.dbf", true},         // one plain argument: the rest of the line
        {"/Rx.kzd table.dbf", false},  // plain argument after a value switch
        {"/X table.dbf", true},
    };
    for (const auto& c : cases) {
        CommandLineTable t;
        CommandLineOptions o;
        EXPECT_EQ(kz::parseCommandLine(c.text, Edition::Xbase, t, o, {}), c.ok) << c.text;
    }
}

TEST(ParseCommandLine, RecordsSwitchValues) {
    CommandLineTable t;
    CommandLineOptions o;
    ASSERT_TRUE(kz::parseCommandLine("/rReport.kzd /Lsales.qv5 /Omary /G /X", Edition::Xbase, t, o, {}));
    EXPECT_EQ(t.arg(t.rIndex), "Report.kzd");
    EXPECT_EQ(t.arg(t.lIndex), "sales.qv5");
    EXPECT_EQ(o.userId, "mary");
    EXPECT_EQ(o.gIndex, 4);
    EXPECT_TRUE(o.quietData);
    EXPECT_TRUE(o.fileNamed);

    ASSERT_TRUE(kz::parseCommandLine("/G", Edition::Xbase, t, o, {}));
    EXPECT_FALSE(o.fileNamed);
    EXPECT_EQ(o.userId, "ADMIN");

    // /S stops the parse: what follows is not looked at.
    ASSERT_TRUE(kz::parseCommandLine("/Swiz.txt /Q /Q", Edition::Xbase, t, o, {}));
    EXPECT_EQ(t.arg(t.sIndex), "wiz.txt");
}

TEST(ParseCommandLine, PlainArgumentTakesTheRestOfTheLine) {
    kz::test::TempDir dir;
    std::string report = (dir / "My Reports.kzd").string();
    kz::test::writeFile(report, std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + std::string(504, '\0'));
    // The path with a blank, given without quotes (and with two blanks kept).
    std::string line = (dir.path() / "My").string() + "  Reports.kzd";
    std::string twoBlanks = (dir / "My  Reports.kzd").string();
    kz::test::writeFile(twoBlanks, std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8));

    CommandLineTable t;
    CommandLineOptions o;
    ASSERT_TRUE(kz::parseCommandLine(line, Edition::Xbase, t, o));
    EXPECT_EQ(t.arg(t.rIndex), twoBlanks);
    EXPECT_TRUE(o.fileNamed);

    // Behind /X the plain argument still reads the path alone.
    ASSERT_TRUE(kz::parseCommandLine("/X " + (dir.path() / "My").string() + " Reports.kzd", Edition::Xbase, t, o));
    EXPECT_EQ(t.arg(t.rIndex), report);
    EXPECT_TRUE(o.quietData);

    ASSERT_TRUE(kz::parseCommandLine("/x C:\\data\\cust.dbf", Edition::Xbase, t, o));
    EXPECT_EQ(t.arg(t.iIndex), "C:\\data\\cust.dbf");
}

TEST(ParseCommandLine, SqlEdition) {
    CommandLineTable t;
    CommandLineOptions o;
    EXPECT_TRUE(kz::parseCommandLine("/E;UID=a /Nsrc", Edition::Sql, t, o, {}));
    EXPECT_EQ(o.connectSuffix, ";UID=a");
    EXPECT_EQ(t.arg(o.nIndex), "src");
    EXPECT_FALSE(kz::parseCommandLine("/Ea /Eb", Edition::Sql, t, o, {}));
    EXPECT_FALSE(kz::parseCommandLine("/Na /Nb", Edition::Sql, t, o, {}));
    EXPECT_FALSE(kz::parseCommandLine("cust.dbf", Edition::Sql, t, o, {}));
    EXPECT_FALSE(kz::parseCommandLine("sales.qv5", Edition::Sql, t, o, {}));
    EXPECT_TRUE(kz::parseCommandLine("sales.qv6", Edition::Sql, t, o, {}));
    EXPECT_TRUE(o.libraryInUse);
    EXPECT_TRUE(kz::parseCommandLine("query.rwq", Edition::Sql, t, o, {}));
    EXPECT_EQ(o.queryIndex, 1);
}

}  // namespace
