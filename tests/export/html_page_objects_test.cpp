// The page objects an HTML export hands its driver: one entry per text,
// field, picture and chart of the printing bands, joined objects widening
// the entry before them, record-band objects repeated per record column.
#include <gtest/gtest.h>

#include "export/html_page_objects.h"
#include "tests/run_pass/run_fixture.h"

namespace kz {
namespace {

using run::Alignment;
using run::ObjectKind;

// Checks the list of page objects built from a run layout for the HTML driver. Each test fills a
// fixture's layout with texts, fields and graphics, finishes it, and builds the objects from the
// layout, its fields and the page settings. The entries are then copied into plain records, so a
// whole list can be compared with a written table. Positions are inclusive: a text from 10 to 49
// is 40 wide.
struct Shown {
    int line, left, width, anchor, alignment;
    std::string text;
    int raw;
};

// Values are given by position, so their order here must stay that of the record's members and of
// the expected tables.
std::vector<Shown> shown(const HtmlPageObjects& objects) {
    std::vector<Shown> out;
    for (int i = 0; i < objects.count(); ++i) {
        const CTableEntry& e = objects.entry(i);
        out.push_back(
            {e.GetLine(), e.GetLeft(), e.GetWidth(), e.GetAnchor(), e.GetAlignment(), e.GetText(), e.IsRawHtml()});
    }
    return out;
}

void expectEntries(const std::vector<Shown>& got, const std::vector<Shown>& want, const char* label) {
    // A wrong count ends this function at once, so the loop cannot read past the shorter list; the
    // caller goes on with its next case.
    ASSERT_EQ(got.size(), want.size()) << label;
    for (std::size_t i = 0; i < want.size(); ++i) {
        const Shown &g = got[i], &w = want[i];
        EXPECT_EQ(std::tie(g.line, g.left, g.width, g.anchor, g.alignment, g.text, g.raw),
                  std::tie(w.line, w.left, w.width, w.anchor, w.alignment, w.text, w.raw))
            << label << ", entry " << i << ": " << g.text;
    }
}

TEST(HtmlPageObjects, EntriesOfTheLayout) {
    struct Case {
        const char* label;
        // A plain function pointer: the lambdas below capture nothing and work on the fixture
        // alone.
        void (*make)(run::test::RunFixture&);
        int columns;
        std::vector<Shown> want;
    };
    const Case cases[] = {
        {"a text joined to the one before widens its entry",
         [](run::test::RunFixture& f) {
             // Each character is 8 wide here. The joined text ends at 81, so the first entry grows
             // to 81 - 10 + 1 = 72 but keeps the text "Price". The anchor is the left edge for
             // left-aligned text and the right edge, 231, for "Page".
             const int l = f.line(run::kTitle);
             f.text(l, 10, "Price");                    // 10..49
             f.text(l, 50, "list").placed = false;      // 50..81, joined
             f.text(l, 200, "Page", Alignment::Right);  // 200..231, its own
         },
         1,
         {{0, 10, 72, 10, 1, "Price", 0}, {0, 200, 32, 231, 3, "Page", 0}}},
        {"a picture never continues the entry before it",
         [](run::test::RunFixture& f) {
             const int l = f.line(run::kPageHeader);
             f.text(l, 0, "Logo:");
             run::RunObject& p = f.graphic(ObjectKind::Picture, l, l, 40, 79);
             // The same mark that joins a text to the one before it; on a picture it has no such
             // effect.
             p.placed = false;
             // Rows 0 to 19 and columns 40 to 79 give the "40 x 20" in the copy's name.
             p.top = 0, p.bottom = 19;
             p.fileName = "logo.bmp";
         },
         1,
         {{0, 0, 40, 0, 1, "Logo:", 0}, {0, 40, 40, 40, 0, "logo Zoom 40 x 20.JPG", 0}}},
        {"a stretched picture's copy is named for its stretching",
         [](run::test::RunFixture& f) {
             const int l = f.line(run::kPageHeader);
             run::RunObject& p = f.graphic(ObjectKind::Picture, l, l, 40, 79);
             p.top = 0, p.bottom = 19;
             p.fileName = "logo.bmp";
             // Display mode 2 puts "Stretch" in the name where the picture above, with its mode
             // left alone, has "Zoom".
             p.displayMode = 2;
         },
         1,
         {{0, 40, 40, 40, 0, "logo Stretch 40 x 20.JPG", 0}}},
        {"record objects once per column, cut at the column's edge; the title once",
         [](run::test::RunFixture& f) {
             f.text(f.line(run::kTitle), 0, "Labels");
             const int rec = f.line(run::kRecord);
             // The field runs from 10 to 109, but a column is 100 wide, so it is cut after 99 and
             // is 90 wide. The copies stand 100 apart, at 10, 110 and 210. Keeping markup makes
             // the entry raw HTML, which reads as 32 and not as 1.
             f.place(rec, f.textField("NAME", 10), 10, 109).keepsMarkup = true;
         },
         3,
         {{0, 0, 48, 0, 1, "Labels", 0},
          {1, 10, 90, 10, 1, "NAME", 32},
          {1, 110, 90, 110, 1, "NAME", 32},
          {1, 210, 90, 210, 1, "NAME", 32}}},
        {"a chart is HTML; lines, boxes and free lines give no entry",
         [](run::test::RunFixture& f) {
             const int s = f.line(run::kSummary);
             f.graphic(ObjectKind::Box, s, s, 0, 300);
             // Only the chart gives an entry: 10 to 209 is 200 wide, its text is empty, and it is
             // raw HTML.
             f.graphic(ObjectKind::Chart, s, s, 10, 209).text = "";
             f.text(f.line(run::kFreeLine), 0, "loose");
         },
         1,
         {{0, 10, 200, 10, 0, "", 32}}},
    };
    for (const Case& c : cases) {
        run::test::RunFixture f;
        c.make(f);
        // The layout is finished after its last object is placed and before the page objects are
        // built from it.
        f.layout.finish();
        HtmlPageObjectSettings s;
        s.recordColumns = c.columns;
        s.columnWidth = 100;
        s.pageFile = "/out/page.htm";
        expectEntries(shown(buildHtmlPageObjects(f.layout, f.fields, s)), c.want, c.label);
    }
}

TEST(HtmlPageObjects, StyleColourSizeAndFace) {
    run::test::RunFixture f;
    // "Big" takes 0 to 23 despite its size of 250: the fixture's widths do not follow the size.
    // That size becomes HTML size 4, and the 80 below becomes 1.
    run::RunObject& t = f.text(f.line(run::kTitle), 0, "Big", Alignment::Centre, 250);
    // The four style bits arrive unchanged as flags 0x0F; the raw HTML bit, 32, stays clear.
    t.style = 1 | 2 | 4 | 8;
    t.colour = {0x40, 0x80, 0xFF};
    t.font = 1;
    f.text(f.line(run::kRecord), 0, "small", Alignment::Left, 80).font = 7;  // outside the table
    f.layout.finish();
    HtmlPageObjectSettings s;
    // Fonts count from 0, so font 1 is "Courier New". Font 7 is past these two faces and falls
    // back to the default face.
    s.faces = {"Arial", "Courier New"};
    s.defaultFace = "Tahoma";
    const HtmlPageObjects objects = buildHtmlPageObjects(f.layout, f.fields, s);
    ASSERT_EQ(objects.count(), 2);
    const CTableEntry& big = objects.entry(0);
    EXPECT_EQ(big.GetColor(), "#4080FF");
    EXPECT_EQ(big.GetHtmlSize(), 4);
    EXPECT_EQ(big.GetFaceName(), "Courier New");
    EXPECT_EQ(big.GetFlags(), 0x0F);
    EXPECT_EQ(big.GetAnchor(), 12);  // the middle of 0..23
    // Bands are kept beside the entries under the same index.
    EXPECT_EQ(objects.band(0), run::kTitle);
    EXPECT_EQ(objects.entry(1).GetFaceName(), "Tahoma");
    EXPECT_EQ(objects.entry(1).GetHtmlSize(), 1);
    EXPECT_EQ(objects.band(1), run::kRecord);
}

}  // namespace
}  // namespace kz
