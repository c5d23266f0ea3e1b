// Composed lines and graphic objects as the driver receives them.
#include "tests/run_pass/run_fixture.h"

namespace kz::run::test {
namespace {

TEST(Compose, NegativeCurrencyAndSharedFontRecords) {
    RunFixture f;
    int price = f.numberField("PRICE", 8, 2, 0x3000 | 6);  // currency, right-aligned
    int l = f.line(kRecord);
    f.text(l, 0, "Unit");
    f.text(l, 40, "price");
    f.place(l, price, 100, 179);
    f.out.logOnly({Ordinal::CopyCell});
    f.run({price}, {Row{num(-1.5)}});
    ASSERT_EQ(f.out.log().size(), 1u);
    // The second text shares the first one's font and colour records; the
    // closing parenthesis follows the right edge.
    EXPECT_EQ(f.out.log()[0],
              "14 copyCell [{1 0}{3 0,0,120}{12 0,0,0}Unit{1 40}price{5}{3 0,0,120}{12 0,0,0}($1.50{8 179})] -> 1");
}

// Each cell's font goes through the driver, which keeps the style bits the
// font can show; a field of measured width keeps what fits that width in
// the driver's measure (a character 72 units wide, half an inch 360 units),
// while one counted in characters keeps its width's worth.
TEST(Compose, CellsTakeTheDriversStyleAndMeasuredFieldsItsWidth) {
    RunFixture f;
    const int measured = f.textField("MEASURED", 20);
    f.fields.at(measured).format.widthFlags = kWidthInInches;
    f.fields.at(measured).format.fixedWidth = 50;
    const int counted = f.textField("COUNTED", 8);
    const int l = f.line(kRecord);
    f.place(l, measured, 0, 47).style = 1;  // bold
    f.place(l, counted, 60, 140);
    RunObject& heading = f.text(f.line(kPageHeader), 0, "Names");
    heading.style = 2;                        // italic
    f.out.force(Ordinal::AdjustStyle, 0, 2);  // the measured field's font shows no bold
    f.out.logOnly({Ordinal::AdjustStyle, Ordinal::CopyCell});
    f.run({measured, counted}, {Row{str("abcdefghij"), str("klmnopqrstu")}});
    // Measuring the text and writing the cell's font record ask once: the
    // answer holds for the font and style throughout the line.
    EXPECT_EQ(f.out.logText(),
              "1 adjustStyle font=0 style=2 -> 2\n"
              "14 copyCell [{1 0}{3 0,2,120}{12 0,0,0}Names] -> 1\n"
              "1 adjustStyle font=0 style=1 -> 0\n"
              "1 adjustStyle font=0 style=0 -> 0\n"
              "14 copyCell [{1 0}{3 0,0,120}{12 0,0,0}abcde{1 60}{3 0,0,120}{12 0,0,0}klmnopqr] -> 1\n");
}

TEST(Compose, AWrappedFieldDelaysTheFieldBelowIt) {
    RunFixture f;
    int note = f.textField("NOTE", 10, 0x40);  // flowing, ten characters wide
    f.fields.at(note).current.assign(64, 0);
    f.fields.at(note).saved.assign(64, 0);
    f.fields.at(note).format.valueSize = 64;
    int n = f.numberField("N", 4, 0);
    f.place(f.line(kRecord), note, 0, 79);
    f.place(f.line(kRecord), n, 0, 39);
    f.out.logOnly({Ordinal::CopyCell});
    f.run({note, n}, {Row{str("one two three four"), num(7)}});
    expectGolden(f.out, "wrapped_delays_below");
}

// Below a flowing field the next band lines print beside its later rows
// where their columns are clear of it, and wait for its text to end where
// they overlap it; a line between them keeps its place below the text.
TEST(Compose, OnlyWhatLiesUnderFlowingTextWaitsForIt) {
    struct Case {
        const char* name;
        int left, right;  // the number's columns, on the line under the flowing field
        bool gap;         // an empty line between them
        const char* note;
        std::vector<std::string> lines;
    } const cases[] = {
        {"clear", 200, 239, false, "one two three four five", {"[one two]", "[three four][7]", "[five]", ""}},
        {"under", 40, 79, false, "one two three four five", {"[one two]", "[three four]", "[five]", "[7]", ""}},
        {"under, a line apart",
         40,
         79,
         true,
         "one two three four five",
         {"[one two]", "[three four]", "[five]", "", "[7]", ""}},
        // A table's padded value whose last row fills the width: no empty row.
        {"under, a full last row", 40, 79, false, "one two three four      ", {"[one two]", "[three four]", "[7]", ""}},
    };
    for (const Case& c : cases) {
        RunFixture f;
        const int note = f.textField("NOTE", 10, 0x40);  // flowing, ten characters wide
        f.fields.at(note).current.assign(64, 0);
        f.fields.at(note).saved.assign(64, 0);
        f.fields.at(note).format.valueSize = 64;
        const int n = f.numberField("N", 4, 0);
        f.place(f.line(kRecord), note, 0, 79);
        if (c.gap) f.line(kRecord);
        f.place(f.line(kRecord), n, c.left, c.right);
        f.line(kRecord);  // a trailing blank line: advanced over after the rows
        f.out.logOnly({Ordinal::CopyCell, Ordinal::Advance});
        ASSERT_EQ(f.run({note, n}, {Row{str(c.note), num(7)}}), kRunning);
        // Each output line as the texts of its cells; a blank line advanced over as "".
        std::vector<std::string> lines;
        for (const std::string& entry : f.out.log()) {
            std::string text;
            bool cellStarts = false;
            for (std::size_t i = entry.find('[') + 1; i > 0 && i < entry.rfind(']'); ++i) {
                if (entry[i] == '{') {
                    cellStarts = true;
                    i = entry.find('}', i);
                    continue;
                }
                if (cellStarts && !text.empty()) text += "][";
                cellStarts = false;
                text += entry[i];
            }
            lines.push_back(entry.rfind("13 ", 0) == 0 ? "" : "[" + text + "]");
        }
        EXPECT_EQ(lines, c.lines) << c.name << "\n" << f.out.logText();
    }
}

// A box around the lines of a flowing field closes below its last row, not
// on its own last line while the text still flows beside it.
TEST(Compose, ABoxAroundFlowingTextClosesBelowItsLastRow) {
    RunFixture f;
    const int note = f.textField("NOTE", 10, 0x40);  // flowing, ten characters wide
    f.fields.at(note).current.assign(64, 0);
    f.fields.at(note).saved.assign(64, 0);
    f.fields.at(note).format.valueSize = 64;
    const int n = f.numberField("N", 4, 0);
    const int first = f.line(kRecord);
    f.place(first, note, 0, 79);
    const int second = f.line(kRecord);
    f.place(second, n, 200, 239);
    f.graphic(ObjectKind::Box, first, second, 0, 299);
    f.out.logOnly({Ordinal::CopyCell, Ordinal::Box});
    ASSERT_EQ(f.run({note, n}, {Row{str("one two three four five"), num(7)}}), kRunning);
    ASSERT_EQ(f.out.log().size(), 4u) << f.out.logText();
    EXPECT_NE(f.out.log()[2].find("five"), std::string::npos) << f.out.logText();
    EXPECT_EQ(f.out.log()[3].rfind("14 ", 0), std::string::npos) << f.out.logText();  // the box, last
}

// A page header keeps to its own lines: flowing text takes its blank line
// below and the rest is cut, where the record band grows by a row.
TEST(Compose, FlowingTextInThePageHeaderIsCutAtItsLines) {
    RunFixture f;
    const int note = f.textField("NOTE", 10, 0x40);  // flowing, ten characters wide
    f.fields.at(note).current.assign(64, 0);
    f.fields.at(note).saved.assign(64, 0);
    f.fields.at(note).format.valueSize = 64;
    const int header = f.line(kPageHeader);
    f.place(header, note, 0, 79);
    const int blank = f.line(kPageHeader);
    f.graphic(ObjectKind::Box, header, blank, 0, 99);  // around the header: closed on its last line
    f.place(f.line(kRecord), note, 0, 79);
    f.out.logOnly({Ordinal::CopyCell, Ordinal::Box});
    ASSERT_EQ(f.run({note}, {Row{str("one two three four five")}}), kRunning);
    std::string rows;
    for (const std::string& entry : f.out.log())
        rows += entry.rfind("14 ", 0) != 0
                    ? "box|"
                    : entry.substr(entry.rfind('}') + 1, entry.rfind(']') - entry.rfind('}') - 1) + "|";
    EXPECT_EQ(rows, "one two|three four|box|one two|three four|five|") << f.out.logText();
}

TEST(Compose, ABoxBrokenByAPageAndAPicture) {
    // A record of seven lines in a box, on pages of five lines: each
    // record's box is drawn in two parts, the first without its bottom
    // edge, the second without its top edge.
    RunFixture f;
    int n = f.numberField("N", 4, 0);
    int first = -1, last = -1;
    for (int i = 0; i < 7; ++i) {
        last = f.line(kRecord);
        if (first < 0) first = last;
        f.place(last, n, 8, 47);
    }
    RunObject& box = f.graphic(ObjectKind::Box, first, last, 0, 99);
    box.edges = 0x0F;
    RunObject& pic = f.graphic(ObjectKind::Picture, first + 1, first + 1, 120, 151);
    pic.image = 3;
    pic.fileName = "logo.bmp";
    f.out = RecordingOutput(720 + 5 * 144 + 720);
    f.out.logOnly({Ordinal::StartPage, Ordinal::EndPage, Ordinal::Box, Ordinal::Picture});
    f.run({n}, {Row{num(1)}, Row{num(2)}});
    expectGolden(f.out, "box_broken_by_page");
}

TEST(Compose, GraphicsNeedTheirOrdinals) {
    struct Case {
        Ordinal missing;
        int boxes, pictures;
    };
    for (Case c : {Case{Ordinal::Position, 0, 0}, Case{Ordinal::Box, 0, 1}, Case{Ordinal::Line, 0, 1},
                   Case{Ordinal::Picture, 1, 0}}) {
        RunFixture f;
        int n = f.numberField("N", 4, 0);
        int a = f.line(kRecord);
        f.place(a, n, 8, 47);
        f.graphic(ObjectKind::Box, a, a, 0, 99);
        f.graphic(ObjectKind::Picture, a, a, 120, 151);
        f.out.remove(c.missing);
        f.run({n}, {Row{num(1)}});
        EXPECT_EQ(f.out.calls(Ordinal::Box), c.boxes) << static_cast<int>(c.missing);
        EXPECT_EQ(f.out.calls(Ordinal::Picture), c.pictures) << static_cast<int>(c.missing);
        EXPECT_TRUE(f.out.breaches().empty());
    }
}

// A semicolon begins a new row of a flowing character field when the
// report asks for it; never in a memo, whose semicolons are text.
TEST(Compose, ASemicolonBreaksAFlowingFieldButNotAMemo) {
    struct Case {
        bool setting, memo;
        std::size_t rows;
    } const cases[] = {{true, false, 2}, {false, false, 1}, {true, true, 1}};
    for (const Case& c : cases) {
        RunFixture f;
        f.settings.wrap.semicolonBreaksLine = c.setting;
        const int note = f.textField("NOTE", 30, 0x40);  // flowing
        if (c.memo) f.fields.at(note).format.typeFlags = kFfMemo;
        f.fields.at(note).current.assign(64, 0);
        f.fields.at(note).saved.assign(64, 0);
        f.fields.at(note).format.valueSize = 64;
        f.place(f.line(kRecord), note, 0, 239);
        f.out.logOnly({Ordinal::CopyCell});
        ASSERT_EQ(f.run({note}, {Row{str("red;green")}}), kRunning);
        EXPECT_EQ(f.out.log().size(), c.rows) << c.setting << c.memo << "\n" << f.out.logText();
    }
}

// A burst export's send-to address: each record band output leaves its
// record's value (blanks cut, at most 511 characters; empty without a
// value); a send-to field the report lacks gives a single blank. Without
// the burst setting nothing is sent.
TEST(Compose, EachRecordBandLeavesItsBurstAddress) {
    const std::string longAddress(600, 'a');
    struct Case {
        std::optional<int> field;  // 0: MAIL; 9: a field the report does not have
        std::vector<std::string> want;
    } const cases[] = {
        {std::nullopt, {}},
        {0, {"send to: ann@example.org", "send to: ", "send to: " + std::string(511, 'a')}},
        {9, {"send to:  ", "send to:  ", "send to:  "}},
    };
    for (const Case& c : cases) {
        RunFixture f;
        const int mail = f.textField("MAIL", 40);
        f.fields.at(mail).current.assign(700, 0);
        f.fields.at(mail).saved.assign(700, 0);
        f.fields.at(mail).format.valueSize = 700;
        f.place(f.line(kRecord), mail, 0, 319);
        f.settings.burstSendToField = c.field;
        ASSERT_EQ(
            f.run({mail}, {Row{str("ann@example.org   ")}, Row{RowsRecordSource::Value{}}, Row{str(longAddress)}}),
            kRunning);
        EXPECT_EQ(f.messages, c.want) << (c.field ? *c.field : -1);
    }
}

}  // namespace
}  // namespace kz::run::test
