// The delimited writer's files as Python's csv module reads them, and the
// fixed-width layout.
#include <gtest/gtest.h>

#include "drivers/writers/delimited_writer.h"
#include "tests/drivers/consumer.h"
#include "tests/support/test_support.h"

namespace kz::exportw {
namespace {

// The comma, tab and semicolon each act as separator in one of the formats under test and as plain
// text in the others. AMOUNT holds bare numbers, so nothing in that column forces quotes.
const std::vector<std::vector<std::string>> kRows = {
    {"plain", "12.50", "say \"hi\""},
    {"a,b", "-3", "two\r\nlines"},
    {"tab\there", "0", ""},
    {"semi;colon", "1", "x"},
};

// Writes a file from kRows and gives back its bytes. The checks are EXPECT because ASSERT needs a
// function returning void. The sink is closed before the file is read, so the bytes compared are
// those of a finished file.
std::string writeFile(const std::filesystem::path& path, DelimitedFormat format) {
    OutputSink sink;
    EXPECT_TRUE(sink.open(path));
    DelimitedWriter w(sink, std::move(format), {{"NAME", 12, true}, {"AMOUNT", 6, false}, {"NOTE", 8, true}});
    w.begin();
    for (const auto& row : kRows) {
        for (const auto& v : row) w.field(v);
        w.endLine();
    }
    EXPECT_TRUE(sink.close());
    return test::readFile(path);
}

TEST(DelimitedWriter, PythonCsvReadsEveryValueBack) {
    struct Case {
        DelimitedKind kind;
        const char* separator;
        const char* pythonDelimiter;
    } cases[] = {
        {DelimitedKind::Comma, "", ","},
        {DelimitedKind::Tab, "", "\t"},
        {DelimitedKind::CharacterSeparated, ";", ";"},
    };
    test::TempDir dir;
    for (const auto& c : cases) {
        const auto path = dir / "out.csv";
        // The third setting asks for the line of column names, which is why the expected text
        // starts with them.
        writeFile(path, {c.kind, c.separator, true, false});
        std::string expected = "['NAME', 'AMOUNT', 'NOTE']\n";
        for (const auto& row : kRows) {
            expected += "[";
            for (std::size_t i = 0; i < row.size(); ++i) {
                std::string r = row[i];
                std::string esc;
                // Builds what Python prints for a list of strings, where line ends and tabs appear
                // as escapes: the second row must come out as ['a,b', '-3', 'two\r\nlines'].
                // Apostrophes and backslashes are not handled here, so kRows must not contain
                // them.
                for (char ch : r)
                    esc += ch == '\r'   ? std::string("\\r")
                           : ch == '\n' ? std::string("\\n")
                           : ch == '\t' ? std::string("\\t")
                                        : std::string(1, ch);
                expected += (i ? ", " : "") + ("'" + esc + "'");
            }
            expected += "]\n";
        }
        // The delimiter goes through a shell, where a bare semicolon would end the command and a
        // bare tab would vanish between arguments; the single quotes keep both.
        EXPECT_EQ(test::runConsumer("read_csv.py", "'" + path.string() + "' '" + c.pythonDelimiter + "'"), expected)
            << static_cast<int>(c.kind);
    }
}

TEST(DelimitedWriter, CommaQuotesTextsOnlyAndEndsLinesWithCrLf) {
    test::TempDir dir;
    const std::string bytes = writeFile(dir / "a.csv", {DelimitedKind::Comma, "", false, false});
    // The first row has no line end inside a value, so the first CR LF closes the record; the 2
    // keeps it in the comparison.
    EXPECT_EQ(bytes.substr(0, bytes.find("\r\n") + 2), "\"plain\",12.50,\"say \"\"hi\"\"\"\r\n");
}

// A value is quoted when it holds the separator (one character or
// several), a quote or a line end, and only then.
TEST(DelimitedWriter, QuotesExactlyTheValuesThatNeedIt) {
    struct Case {
        DelimitedKind kind;
        const char* separator;
        const char* value;
        const char* line;
    } cases[] = {
        {DelimitedKind::Comma, "", "1,5", "\"1,5\"\r\n"},
        {DelimitedKind::Comma, "", "15", "15\r\n"},
        {DelimitedKind::Tab, "", "a\tb", "\"a\tb\"\r\n"},
        {DelimitedKind::Tab, "", "a,b", "a,b\r\n"},
        {DelimitedKind::CharacterSeparated, "||", "a|b", "a|b\r\n"},
        {DelimitedKind::CharacterSeparated, "||", "a||b", "\"a||b\"\r\n"},
        {DelimitedKind::CharacterSeparated, "||", "line\nend", "\"line\nend\"\r\n"},
        {DelimitedKind::CharacterSeparated, ";", "say \"hi\"", "\"say \"\"hi\"\"\"\r\n"},
        {DelimitedKind::CharacterSeparated, ";", "", "\r\n"},
    };
    test::TempDir dir;
    for (const auto& c : cases) {
        OutputSink sink;
        ASSERT_TRUE(sink.open(dir / "q.txt"));
        // The column is not a text column, so any quotes come from the value itself.
        DelimitedWriter w(sink, {c.kind, c.separator, false, false}, {{"N", 5, false}});
        w.field(c.value);
        w.endLine();
        ASSERT_TRUE(sink.close());
        EXPECT_EQ(test::readFile(dir / "q.txt"), c.line) << c.value;
    }
}

TEST(DelimitedWriter, FixedWidthPadsAndCuts) {
    test::TempDir dir;
    const std::string bytes = writeFile(dir / "a.sdf", {DelimitedKind::FixedWidth, "", true, false});
    // 12 + 6 + 8 columns and CR LF make 28 bytes a line, so the first data row starts at offset
    // 28.
    EXPECT_EQ(bytes.substr(0, 28), "NAME        AMOUNTNOTE    \r\n");
    EXPECT_EQ(bytes.substr(28, 28), "plain       12.50 say \"hi\"\r\n");
}

TEST(DelimitedWriter, DosCharacterSetWritesTheOemPage) {
    test::TempDir dir;
    OutputSink sink;
    ASSERT_TRUE(sink.open(dir / "d.txt"));
    DelimitedWriter w(sink, {DelimitedKind::Tab, "", false, true}, {{"N", 5, true}});
    w.field("\xE9t\xE9");  // "été" in Windows-1252
    w.endLine();
    ASSERT_TRUE(sink.close());
    // In both code pages é is 0x82, so the result is the same for either.
    EXPECT_EQ(test::readFile(dir / "d.txt"), "\x82t\x82\r\n");  // code page 437/850
}

}  // namespace
}  // namespace kz::exportw
