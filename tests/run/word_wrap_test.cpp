// Flowing fields: where lines break, what they are composed of, measured
// lines through a fake driver, memos read in chunks, and the memos of real
// tables wrapped in both modes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "run/page_record.h"
#include "run/word_wrap.h"
#include "tests/run/fake_measure.h"
#include "tests/support/test_support.h"

namespace kz::run {
namespace {

// A memo held in a string, handed over in chunks as the data engine does.
class StringMemo : public MemoChunkReader {
public:
    explicit StringMemo(std::string text) : text_(std::move(text)) {}
    bool fail = false;
    int reads = 0;
    int readChunk(std::int64_t offset, MemoChunk& out) override {
        ++reads;
        if (fail) return -1;
        if (offset >= static_cast<std::int64_t>(text_.size())) return 0;
        const int n = static_cast<int>(std::min<std::size_t>(kMemoChunkLength, text_.size() - offset));
        std::memcpy(out.text, text_.data() + offset, static_cast<std::size_t>(n));
        return n;
    }

private:
    std::string text_;
};

WrapField field(std::uint32_t width) {
    WrapField f;
    f.width = width;
    f.left = 40;
    f.right = 400;
    f.centreWidth = 300;
    return f;
}

// Every line of a text: its plain text, or its described line data.
std::vector<std::string> wrapAll(const WordWrap& wrap, WrapField f, WrapTextSource& text, bool described = false) {
    std::vector<std::string> lines;
    char buf[kMaxWrappedLineBytes];
    for (int guard = 0; guard < 100000 && !(f.state & kWrapFinished); ++guard) {
        const int n = wrap.WrapNextLine(f, text, buf, sizeof buf);
        if (n < 0) break;
        const std::string data(buf, static_cast<std::size_t>(n));
        if (n > 0 || !(f.state & kWrapFinished))
            lines.push_back(described ? describeLineData(data) : lineDataText(data));
    }
    return lines;
}

std::vector<std::string> wrapText(std::string_view text, std::uint32_t width, WrapSettings settings = {}) {
    PlainWrapText source(text, 1, 0, 100);
    return wrapAll(WordWrap(noTextMeasure(), settings), field(width), source);
}

using Lines = std::vector<std::string>;

TEST(WordWrap, WhereLinesBreak) {
    EXPECT_EQ(wrapText("one two three", 7), (Lines{"one two", "three"}));
    EXPECT_EQ(wrapText("abcdefghij", 4), (Lines{"abcd", "efgh", "ij"}));  // a word longer than the field
    EXPECT_EQ(wrapText("well-known fact", 6), (Lines{"well-", "known", "fact"}));
    EXPECT_EQ(wrapText("(-abc de", 4), (Lines{"(-ab", "c de"}));  // no break after "(-"
    EXPECT_EQ(wrapText("ab -cd", 4), (Lines{"ab", "-cd"}));       // nor after " -"
    EXPECT_EQ(wrapText("abcd   efgh ij", 5), (Lines{"abcd", "efgh", "ij"}));
    EXPECT_EQ(wrapText("  ab cd", 10), (Lines{"  ab cd"}));  // the first line keeps its leading blanks
    EXPECT_EQ(wrapText("x", 1), (Lines{"x"}));
    EXPECT_EQ(wrapText("ab cd", 1), (Lines{"a", "b", "c", "d"}));
    EXPECT_EQ(wrapText("", 10), (Lines{}));
}

TEST(WordWrap, LineBreaksAndBlanks) {
    // An empty line between two breaks still takes a line one blank wide.
    EXPECT_EQ(wrapText("a\r\n\r\nb", 10), (Lines{"a", " ", "b"}));
    EXPECT_EQ(wrapText("a\n\nb", 10), (Lines{"a", " ", "b"}));
    // After a break the next line keeps its leading blanks.
    EXPECT_EQ(wrapText("ab\n  cd", 10), (Lines{"ab", "  cd"}));
    // A break right after a full line ends that line.
    EXPECT_EQ(wrapText("abcd\nef", 4), (Lines{"abcd", "ef"}));
    WrapSettings semicolon;
    semicolon.semicolonBreaksLine = true;
    EXPECT_EQ(wrapText("a;b", 10, semicolon), (Lines{"a", "b"}));
    EXPECT_EQ(wrapText("a;b", 10), (Lines{"a;b"}));
    // The kept blank of the report's own text is a blank; a table's stays.
    EXPECT_EQ(wrapText("ab\xB7"
                       "cd",
                       3),
              (Lines{"ab", "cd"}));
    PlainWrapText table(
        "ab\xB7"
        "cd",
        1, 0, 100);
    WrapField f = field(3);
    f.tableText = true;
    EXPECT_EQ(wrapAll(WordWrap(), f, table), (Lines{"ab\xB7", "cd"}));
}

TEST(WordWrap, ComposedRecords) {
    PlainWrapText text("one two", 4, 1, 120);
    WrapField f = field(10);
    f.colour = {1, 2, 3};
    EXPECT_EQ(wrapAll(WordWrap(), f, text, true), (Lines{"{1 40}{12 1,2,3}{3 4,1,120}one two"}));
    f.picture = 0x200;  // centred
    EXPECT_EQ(wrapAll(WordWrap(), f, text, true), (Lines{"{1 40}{4 300}{12 1,2,3}{3 4,1,120}one two{4}"}));
    f.picture = 0x300;  // right-aligned
    EXPECT_EQ(wrapAll(WordWrap(), f, text, true), (Lines{"{5}{12 1,2,3}{3 4,1,120}one two{8 400}"}));

    // A continuation leaves the centring records out.
    f.picture = 0x200;
    char buf[64];
    const int n = WordWrap().WrapNextLine(f, text, buf, sizeof buf, true);
    EXPECT_EQ(describeLineData(std::string(buf, static_cast<std::size_t>(n))), "{1 40}{12 1,2,3}{3 4,1,120}one two");

    // A byte 27 in the text is doubled; the line data reads back.
    PlainWrapText escape(
        "a\x1b"
        "b",
        0, 0, 100);
    char data[64];
    WrapField g = field(10);
    const int m = WordWrap().WrapNextLine(g, escape, data, sizeof data);
    const std::string line(data, static_cast<std::size_t>(m));
    EXPECT_EQ(checkLineData(line), PageDataError::None);
    EXPECT_EQ(lineDataText(line),
              "a\x1b"
              "b");
}

TEST(WordWrap, StateAndTheEndOfTheText) {
    struct Host : WrapHost {
        int calls = 0;
        int textEnded(const WrapField&) override {
            ++calls;
            return 2;
        }
    } host;
    WordWrap wrap(noTextMeasure(), WrapSettings(), host);
    PlainWrapText text("one two three", 0, 0, 100);
    WrapField f = field(7);
    char buf[64];
    int pushed = -1;
    EXPECT_GT(wrap.WrapNextLine(f, text, buf, sizeof buf, false, &pushed), 0);
    EXPECT_EQ(f.state, kWrapContinues);
    EXPECT_EQ(pushed, 0);
    EXPECT_GT(wrap.WrapNextLine(f, text, buf, sizeof buf, false, &pushed), 0);
    EXPECT_EQ(f.state, kWrapContinues | kWrapFinished);
    EXPECT_EQ(pushed, 2);
    EXPECT_EQ(host.calls, 1);
    EXPECT_EQ(wrap.WrapNextLine(f, text, buf, sizeof buf, false, &pushed), 0);  // ended: nothing more
    EXPECT_EQ(host.calls, 1);
}

TEST(WordWrap, MeasuredLinesThroughTheDriver) {
    fake::FakeMeasure measure;  // 10 units a character, W 20, i 5
    WordWrap wrap(measure);
    WrapField f = field(3);  // the width in characters plays no part
    f.widthFlags = kWidthInInches;
    f.fixedWidth = 45;  // 45 units
    PlainWrapText a("aaaa bbbb", 0, 0, 100);
    EXPECT_EQ(wrapAll(wrap, f, a), (Lines{"aaaa", "bbbb"}));
    PlainWrapText w("WW aa iiii", 0, 0, 100);
    EXPECT_EQ(wrapAll(wrap, f, w), (Lines{"WW", "aa", "iiii"}));
    PlainWrapText longWord("abcdefgxyz", 0, 0, 100);
    EXPECT_EQ(wrapAll(wrap, f, longWord), (Lines{"abcd", "efgx", "yz"}));
    // Tenths of a millimetre: 114 are 45 hundredths of an inch.
    f.widthFlags = kWidthInMillimetres;
    f.fixedWidth = 114;
    PlainWrapText b("aaaa bbbb", 0, 0, 100);
    EXPECT_EQ(wrapAll(wrap, f, b), (Lines{"aaaa", "bbbb"}));
    // A character wider than the line still goes in, alone.
    f.fixedWidth = 10;
    f.widthFlags = kWidthInInches;
    PlainWrapText wide("WaW", 0, 0, 100);
    EXPECT_EQ(wrapAll(wrap, f, wide), (Lines{"W", "a", "W"}));
    // Without the driver's widths the field counts characters.
    measure.charWidths = false;
    f.width = 3;
    PlainWrapText c("aaaa bbbb", 0, 0, 100);
    EXPECT_EQ(wrapAll(wrap, f, c), (Lines{"aaa", "a", "bbb", "b"}));
}

TEST(WordWrap, MemosInChunksWithTheirFormatting) {
    // A memo longer than a chunk, with a 0x1B in it, wraps across chunk
    // boundaries and steps back over them.
    std::string memo;
    for (int i = 0; i < 60; ++i) memo += "word" + std::to_string(i) + (i == 30 ? "\x1b " : " ");
    StringMemo reader(memo);
    MemoWrapText text(reader, 2, 0, 100);
    WrapField f = field(23);
    f.memo = true;
    const Lines lines = wrapAll(WordWrap(), f, text);
    std::string joined;
    for (const auto& l : lines) {
        EXPECT_LE(l.size(), 23u) << l;
        joined += l + " ";
    }
    EXPECT_EQ(joined, memo);
    EXPECT_LT(reader.reads, 20);

    // Formatted memo characters change fonts in the line.
    struct Styled : MemoChunkReader {
        int readChunk(std::int64_t offset, MemoChunk& out) override {
            if (offset) return 0;
            std::memcpy(out.text, "abcd", 4);
            out.styled = true;
            for (int i = 0; i < 4; ++i) out.format[i] = WrapChar{0, static_cast<std::uint32_t>(i >= 2), 3, 100};
            return 4;
        }
    } styled;
    MemoWrapText styledText(styled, 0, 0, 120);
    EXPECT_EQ(wrapAll(WordWrap(), field(10), styledText, true), (Lines{"{1 40}{12 0,0,0}{3 3,0,100}ab{3 3,1,100}cd"}));

    // A memo that cannot be read stops the field.
    StringMemo broken("text");
    broken.fail = true;
    MemoWrapText brokenText(broken, 0, 0, 100);
    WrapField g = field(10);
    char buf[64];
    EXPECT_EQ(WordWrap().WrapNextLine(g, brokenText, buf, sizeof buf), -1);
}

TEST(WordWrap, LinesNeverExceed488Bytes) {
    // Every character in another style and doubled: the line is cut, never
    // overrun, and still reads.
    struct Alternating : MemoChunkReader {
        int readChunk(std::int64_t offset, MemoChunk& out) override {
            if (offset >= 254) return 0;
            out.styled = true;
            for (int i = 0; i < 254; ++i) {
                out.text[i] = '\x1b';
                out.format[i] = WrapChar{0, static_cast<std::uint32_t>(i % 2), 1, 100};
            }
            return 254;
        }
    } source;
    MemoWrapText text(source, 0, 0, 100);
    WrapField f = field(254);
    f.picture = 0x300;
    char buf[1000];
    const int n = WordWrap().WrapNextLine(f, text, buf, sizeof buf);
    EXPECT_GT(n, 0);
    EXPECT_LE(n, static_cast<int>(kMaxWrappedLineBytes));
    const std::string line(buf, static_cast<std::size_t>(n));
    EXPECT_EQ(checkLineData(line), PageDataError::None);
    EXPECT_EQ(describeLineData(line).substr(describeLineData(line).size() - 7), "{8 400}");
}

// The memos of tables other programs wrote, in both modes: every line fits
// and the lines give the text back but for the blanks at the breaks.
class FixtureMemos : public ::testing::TestWithParam<std::pair<const char*, const char*>> {
protected:
    void SetUp() override { KZ_SKIP_WITHOUT_SHARED_FIXTURES(); }
};

std::vector<std::string> dumpMemos(const std::string& table, const std::string& fieldName) {
    test::TempDir dir;
    const std::string out = (dir / "memos.bin").string();
    const std::string cmd = "/usr/bin/python3 '" + test::sourceFile("tests/run/memo_dump.py").string() + "' '" + table +
                            "' " + fieldName + " '" + out + "'";
    if (std::system(cmd.c_str()) != 0) return {};
    const std::string bytes = test::readFile(out);
    std::vector<std::string> memos;
    for (std::size_t p = 0; p + 4 <= bytes.size();) {
        std::uint32_t n;
        std::memcpy(&n, bytes.data() + p, 4);
        memos.push_back(bytes.substr(p + 4, n));
        p += 4 + n;
    }
    return memos;
}

std::string withoutBlanks(std::string_view s) {
    std::string out;
    for (char c : s)
        if (c != ' ' && c != '\r' && c != '\n') out += c;
    return out;
}

TEST_P(FixtureMemos, EveryLineFitsAndTheLinesGiveTheTextBack) {
    const auto [table, fieldName] = GetParam();
    const std::vector<std::string> memos = dumpMemos(test::sharedFixture(table).string(), fieldName);
    ASSERT_FALSE(memos.empty()) << "python3-dbfread read no memos of " << table;
    fake::FakeMeasure measure;
    for (const bool measured : {false, true}) {
        WordWrap wrap(measure);
        std::size_t lineCount = 0;
        for (const std::string& memo : memos) {
            StringMemo reader(memo);
            MemoWrapText text(reader, 0, 0, 100);
            WrapField f = field(30);
            f.memo = true;
            f.tableText = true;
            if (measured) {
                f.widthFlags = kWidthInInches;
                f.fixedWidth = 250;  // 25 ordinary characters, 12 W
            }
            std::string joined;
            for (const std::string& line : wrapAll(wrap, f, text)) {
                ++lineCount;
                if (measured) {
                    int width = 0;
                    for (unsigned char c : line) width += measure.charWidth(c, 0, 0, 100);
                    ASSERT_LE(width, 250) << line;
                } else {
                    ASSERT_LE(line.size(), 30u) << line;
                }
                joined += line;
            }
            ASSERT_EQ(withoutBlanks(joined), withoutBlanks(memo));
        }
        EXPECT_GT(lineCount, memos.size());
    }
}

INSTANTIATE_TEST_SUITE_P(Tables, FixtureMemos,
                         ::testing::Values(std::make_pair("xbase/xbasej/testfiles/b_daten.DBF", "BEH"),
                                           std::make_pair("xbase/infused-dbf/dbase_f5.dbf", "OBSE")));

}  // namespace
}  // namespace kz::run
