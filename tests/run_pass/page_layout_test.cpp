// The page's layout beyond plain bands: groups that change the page.
#include <regex>

#include "tests/run_pass/run_fixture.h"

namespace kz::run::test {
namespace {

const OrdinalSet kPageCalls = {Ordinal::StartPage, Ordinal::EndPage, Ordinal::CopyCell, Ordinal::Advance};

// A page header with the page number, one group with header and footer, a
// record line and a page footer, on pages of six lines.
struct OneGroup : RunFixture {
    int g, n, page;
    explicit OneGroup(std::uint8_t groupFlags) {
        g = textField("G", 4);
        n = numberField("N", 4, 0);
        page = numberField("PAGE", 4, 0);
        pageField = page;
        group(0, g, groupFlags);
        int l = line(kPageHeader);
        text(l, 0, "Page");
        place(l, page, 40, 79);
        place(line(kGroupHeader1), g, 0, 39);
        place(line(kRecord), n, 0, 39);
        l = line(kGroupFooter1);
        text(l, 0, "end");
        place(l, g, 40, 79);
        text(line(kPageFooter), 0, "foot");
        out = RecordingOutput(720 + 6 * 144 + 720);
        out.logOnly(kPageCalls);
    }
};

std::vector<Row> groupRows(const std::vector<std::pair<std::string, int>>& rows) {
    std::vector<Row> out;
    for (const auto& [g, n] : rows) out.push_back(Row{str(g), num(n)});
    return out;
}

TEST(PageLayout, GroupsThatChangeThePage) {
    struct Case {
        const char* golden;
        std::uint8_t flags;
        int pages;  // the last page's number
    };
    const auto rows = groupRows({{"A", 1}, {"A", 2}, {"B", 3}, {"B", 4}, {"B", 5}, {"B", 6}, {"B", 7}, {"C", 8}});
    for (const Case& c : {
             // Each group on its own pages, numbered from 1.
             Case{"group_resets_page_number", kGroupResetPage, 1},
             // The group footer at the foot in place of the page footer, a new page after it.
             Case{"group_footer_is_page_footer", kGroupFooterIsPageFooter, 4},
             // The group header heads each of its pages in place of the page header.
             Case{"group_header_is_page_header", kGroupHeaderIsPageHeader, 4},
         }) {
        OneGroup f(c.flags);
        EXPECT_EQ(f.run({f.g, f.n}, rows), kRunning) << c.golden;
        expectGolden(f.out, c.golden);
        EXPECT_EQ(f.pages, c.pages) << c.golden;
    }
}

TEST(PageLayout, PageColumnsFillDownThenAcross) {
    // Two columns of the record width: the header above the first only,
    // the footer once the second is full, a group footer's line moved to
    // the next column with its positions.
    RunFixture f;
    int g = f.textField("G", 4);
    int n = f.numberField("N", 4, 0);
    f.group(0, g);
    f.text(f.line(kPageHeader), 0, "Head");
    f.place(f.line(kRecord), n, 0, 39);
    int l = f.line(kGroupFooter1);
    f.text(l, 8, "end");
    f.place(l, g, 40, 79);
    f.text(f.line(kPageFooter), 0, "Foot");
    f.settings.pageColumns = 2;
    f.settings.cellWidth = 200;
    f.out = RecordingOutput(720 + 5 * 144 + 720);
    f.out.logOnly(kPageCalls);
    std::vector<Row> rows;
    for (int i = 1; i <= 9; ++i) rows.push_back(Row{str(i <= 3 ? "A" : "B"), num(i)});
    EXPECT_EQ(f.run({g, n}, rows), kRunning);
    expectGolden(f.out, "page_columns");
    EXPECT_EQ(f.out.calls(Ordinal::StartPage), 2);
}

TEST(PageLayout, LabelsOfAFixedHeightDownThenAcrossAndAcrossThenDown) {
    // Labels three lines high holding one line each: the rest of each
    // label (or row of labels) advanced over; two labels to a column.
    struct Case {
        const char* golden;
        int columns, across;
    };
    for (const Case& c : {Case{"labels_down", 2, 1}, Case{"labels_across", 1, 2}}) {
        RunFixture f;
        int n = f.numberField("N", 4, 0);
        f.place(f.line(kRecord), n, 0, 39);
        f.settings.recordHeight = 3 * 144;
        f.settings.pageColumns = c.columns;
        f.settings.recordsAcross = c.across;
        f.settings.cellWidth = 200;
        f.out = RecordingOutput(720 + 6 * 144 + 720);
        f.out.logOnly(kPageCalls);
        std::vector<Row> rows;
        for (int i = 1; i <= 5; ++i) rows.push_back(Row{num(i)});
        EXPECT_EQ(f.run({n}, rows), kRunning) << c.golden;
        expectGolden(f.out, c.golden);
    }
}

TEST(PageLayout, ObjectsInAFixedHeightLineKeepTheirPlace) {
    // A line half an inch high: opened at that height, its text lowered to
    // where it sits above the line's bottom (record 10), in layout pixels.
    RunFixture f;
    int n = f.numberField("N", 4, 0);
    int l = f.line(kRecord);
    f.layout.lines[static_cast<std::size_t>(l)].heightUnit = 1;
    f.layout.lines[static_cast<std::size_t>(l)].fixedHeight = 360;
    RunObject& t = f.text(l, 0, "low");
    t.bottom = 16, t.descent = 3;
    RunObject& v = f.place(l, n, 100, 139);
    v.bottom = 16, v.descent = 3;
    f.layout.finish();
    RecalcBandLines(f.layout, false, -1);
    f.layout.objects[1].top -= 20, f.layout.objects[1].bottom -= 20;  // the field 20 pixels higher
    f.out.logOnly({Ordinal::OpenLine, Ordinal::CopyCell});
    EXPECT_EQ(f.run({n}, {Row{num(7)}}), kRunning);
    const std::string log = f.out.logText();
    EXPECT_NE(log.find("height=360"), std::string::npos) << log;
    EXPECT_NE(log.find("{10 0}{1 0}"), std::string::npos) << log;
    EXPECT_NE(log.find("{10 20}{5}"), std::string::npos) << log;
}

// A wrapped field on a line of fixed height: its rows stack within the
// line, each lowered one row less (record 10), as many as the line holds;
// the rest of the text is cut, and the line is output once. On a line of
// automatic height the same text takes a line per row.
TEST(PageLayout, AWrappedFieldInAFixedHeightLineStacksItsRowsWithinTheLine) {
    auto rowsOf = [](const std::string& copyCell) {
        std::vector<std::string> rows;
        std::string data = copyCell.substr(copyCell.find('[') + 1);
        data = data.substr(0, data.rfind(']'));
        static const std::regex record(R"(\{[^}]*\})");
        std::string text;
        for (auto it = std::sregex_token_iterator(data.begin(), data.end(), record, {-1, 0});
             it != std::sregex_token_iterator(); ++it) {
            const std::string piece = it->str();
            if (piece.rfind("{1 ", 0) == 0 && !text.empty()) rows.push_back(text), text.clear();
            if (!piece.empty() && piece[0] != '{') text += piece;
        }
        if (!text.empty()) rows.push_back(text);
        return rows;
    };
    std::vector<std::string> automatic;
    for (const bool fixed : {false, true}) {
        RunFixture f;
        const int note = f.textField("NOTE", 10, 0x40);  // flowing, ten characters wide
        f.fields.at(note).current.assign(64, 0);
        f.fields.at(note).saved.assign(64, 0);
        f.fields.at(note).format.valueSize = 64;
        const int l = f.line(kRecord);
        RunLine& line = f.layout.lines[static_cast<std::size_t>(l)];
        if (fixed) line.heightUnit = 1, line.fixedHeight = 360;
        f.place(l, note, 0, 79);
        f.layout.finish();
        RecalcBandLines(f.layout, false, -1);
        // Rows 16 pixels high, the first 32 above the line's bottom: three fit.
        RunObject& o = f.layout.objects[0];
        o.descent = 0;
        o.bottom = line.bottom - 32;
        o.top = o.bottom - 16;
        f.out.logOnly({Ordinal::OpenLine, Ordinal::CopyCell});
        ASSERT_EQ(f.run({note}, {Row{str("one two three four five six seven")}}), kRunning);
        std::vector<std::string> opened, rows;
        std::string cells;
        for (const std::string& entry : f.out.log()) {
            if (entry.rfind("5 ", 0) == 0) opened.push_back(entry);
            if (entry.rfind("14 ", 0) != 0) continue;
            cells += entry;
            for (const std::string& r : rowsOf(entry)) rows.push_back(r);
        }
        if (!fixed) {
            automatic = rows;
            ASSERT_GE(automatic.size(), 4u);
            EXPECT_EQ(opened.size(), automatic.size());
            continue;
        }
        ASSERT_EQ(opened.size(), 1u) << f.out.logText();
        EXPECT_NE(opened[0].find("height=360"), std::string::npos) << opened[0];
        EXPECT_EQ(rows, std::vector<std::string>(automatic.begin(), automatic.begin() + 3)) << cells;
        EXPECT_NE(cells.find("{10 32}"), std::string::npos) << cells;
        EXPECT_NE(cells.find("{10 16}"), std::string::npos) << cells;
        EXPECT_NE(cells.find("{10 0}"), std::string::npos) << cells;
        EXPECT_TRUE(f.out.breaches().empty());
    }
}

TEST(PageLayout, LinesAndBoxesOnOneLineTakeTheirHeightFromTheLine) {
    // A vertical line as high as its line, and a box four design pixels
    // shorter at its top: the line's 144 units on the page scale the box's
    // distances (11 of the line's 16 pixels).
    RunFixture f;
    int n = f.numberField("N", 4, 0);
    int a = f.line(kRecord);
    RunObject& v = f.place(a, n, 0, 39);
    v.bottom = 16, v.descent = 3;
    RunObject& rule = f.graphic(ObjectKind::Line, a, a, 50, 50);
    rule.edges = 0x40, rule.spans = true;
    f.graphic(ObjectKind::Box, a, a, 60, 99);
    f.layout.finish();
    RecalcBandLines(f.layout, false, -1);
    for (RunObject& o : f.layout.objects)
        if (o.kind == ObjectKind::Box) o.top = 4, o.bottom = 15;
    f.out.logOnly({Ordinal::Box, Ordinal::Line});
    EXPECT_EQ(f.run({n}, {Row{num(1)}}), kRunning);
    EXPECT_EQ(f.out.logText(),
              "23 line x=50..50 y=720..864 pen=1 edges=0x40 colour=000000 -> 1\n"
              "19 box x=60..99 y=765..864 pen=1 edges=0xf colour=000000 -> 1\n");
}

TEST(PageLayout, PicturesAndEmbeddedDocumentsAreDrawnByTheirBottom) {
    // Both on the first of two record lines: drawn once that line is out,
    // anchored by their bottoms (one reaching 16 pixels below its line),
    // a column width further right in the second page column.
    RunFixture f;
    int n = f.numberField("N", 4, 0);
    int a = f.line(kRecord);
    int b = f.line(kRecord);
    f.place(a, n, 0, 39);
    f.place(b, n, 0, 39);
    f.layout.lines[static_cast<std::size_t>(a)].bottom = 15;
    RunObject& pic = f.graphic(ObjectKind::Picture, a, a, 60, 91);
    pic.top = 0, pic.bottom = 15, pic.image = 2, pic.fileName = "logo.png";
    RunObject& doc = f.graphic(ObjectKind::Embedded, a, b, 100, 195);
    doc.top = 0, doc.bottom = 31, doc.displayMode = 2;
    f.settings.pageColumns = 2;
    f.settings.cellWidth = 200;
    f.out = RecordingOutput(720 + 3 * 144 + 720);
    f.out.logOnly({Ordinal::Picture, Ordinal::Embedded, Ordinal::EndPage});
    EXPECT_EQ(f.run({n}, {Row{num(1)}, Row{num(2)}}), kRunning);
    EXPECT_EQ(f.out.logText(),
              "20 picture image=2 x=60 y=864 w=32 h=120 crop=0x0 file=logo.png -> 1\n"
              "27 embedded x=100 y=984 w=96 h=240 mode=2 -> 1\n"
              "20 picture image=2 x=260 y=864 w=32 h=120 crop=0x0 file=logo.png -> 1\n"
              "27 embedded x=300 y=984 w=96 h=240 mode=2 -> 1\n"
              "7 endPage visible=1 -> 1\n");
    EXPECT_TRUE(f.out.breaches().empty());
}

}  // namespace
}  // namespace kz::run::test
