// The design view stacks band lines as the page does: a page header of ten
// lines of 12-point text (13.8 points a line on the page, not the sixth of
// an inch of an empty line), a record band whose field is set to 30 points,
// with empty lines under it, and a summary line. Printed to PDF and read
// back, every word starts down the page where the view draws it, within a
// pixel at 96 an inch, and the 30-point field shows whole.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "tests/app/printed_boxes.h"
#include "tests/app/saved_city_report.h"
#include "tests/app/view_beside_page.h"

namespace kz {
namespace {

using test::commandOutput;

class LinesAsPrinted : public ::testing::Test {
protected:
    void SetUp() override {
        report.open(dir.path(), doctest::dbfTable({{"NAME", 'C', 12, 0}}), {"BERGEN      "});
        if (HasFatalFailure()) return;
        CKzDoc& doc = report.doc;
        ASSERT_FALSE(doc.textObjects.empty());
        ASSERT_FALSE(doc.entryLayouts.empty());
        const doc::TextObject model = doc.textObjects.front();
        doc.textObjects.clear();
        for (doc::BandLine& l : doc.bandLines) l = doc::BandLine{};
        // Page header: ten lines of 12-point text.
        auto text = [&](int line, const std::string& words, int tenths) {
            doc::TextObject t = model;
            t.text = words;
            t.layout.line = static_cast<std::uint8_t>(line);
            t.layout.left = 20;
            t.layout.width = 150;
            t.layout.hpoints = static_cast<std::uint32_t>(tenths);
            t.layout.hlen = static_cast<std::uint8_t>(words.size());
            t.layout.hatt = 0;
            doc.textObjects.push_back(t);
        };
        for (int i = 0; i < 10; ++i) {
            doc.bandLines[static_cast<std::size_t>(i)].band = run::kPageHeader;
            text(i, "Line" + std::to_string(i), 120);
        }
        // The record band: the field at 30 points beside a 12-point label,
        // then three empty lines.
        for (int i = 10; i < 14; ++i) doc.bandLines[static_cast<std::size_t>(i)].band = run::kRecord;
        text(10, "Name", 120);
        for (auto& [entry, placed] : doc.entryLayouts) {
            placed.layout.line = 10;
            placed.layout.left = 250;
            placed.layout.hpoints = 300;
        }
        // The summary: one line of 12-point text.
        doc.bandLines[14].band = run::kSummary;
        text(14, "After", 120);
        doc.lastBandLine = 14;
    }

    test::TempDir dir;
    SavedCityReport report;
};

TEST_F(LinesAsPrinted, EveryLineStartsWhereThePageStartsIt) {
    CKzDoc& doc = report.doc;
    design::DesignView view(doc);
    design::DesignSession& s = view.session();
    ASSERT_TRUE(s.isOpen());
    const design::DesignLayout& layout = s.layout();
    // Lines of text are as tall as they print; the empty ones a sixth of
    // an inch.
    EXPECT_GT(layout.line(0).height, 16);
    EXPECT_GT(layout.line(10).height, 2 * layout.line(0).height);
    EXPECT_EQ(layout.line(11).height, 16);
    // Fields show their sample values, unframed, as they print.
    view.commands().options.fieldNames = false;
    const QImage screen = test::paintedLayout(view, doc);
    const test::PrintedPage printed = test::printedPage(doc, dir.path(), "lines");
    const QImage& page = printed.image;
    ASSERT_FALSE(page.isNull());
    // The page header starts at the top margin.
    const double top = doc.topMargin720 * 96.0 / 720;

    int checked = 0;
    for (const design::DesignObject& o : layout.objects()) {
        if (o.graphic()) continue;
        const bool field = o.run.kind == run::ObjectKind::Field;
        const std::string word = field ? "BERGEN" : o.run.text;
        SCOPED_TRACE(word);
        const auto box = test::findWord(printed.words, word);
        ASSERT_TRUE(box) << commandOutput("pdftotext -layout '" + printed.pdf + "' -");
        // Where the view puts the word's top: its baseline less its font's
        // ascent, as the PDF's reader boxes it.
        const design::LayoutFonts::Face& face = design::LayoutPainter(s, doc, view.commands().options).faceOf(o);
        const double shownTop = layout.line(o.run.line).baseline + 1 - face.raw.ascent();
        EXPECT_NEAR(box->y0 / 0.75 - top, shownTop, 1.0);
        // The ink: the same rows on the screen as on the page, the tall
        // field whole.
        const int left = static_cast<int>(box->x0 / 0.75) - 2, right = static_cast<int>(box->x1 / 0.75) + 2;
        const test::Ink onPage = test::inkIn(page, QRect(QPoint(left, static_cast<int>(box->y0 / 0.75) - 2),
                                                         QPoint(right, static_cast<int>(box->y1 / 0.75) + 2)));
        const test::Ink onScreen = test::inkIn(screen, QRect(QPoint(o.rect.left, layout.lineTop(o.run.line)),
                                                             QPoint(o.rect.right, layout.lineBottom(o.run.line))));
        ASSERT_FALSE(onPage.empty());
        ASSERT_FALSE(onScreen.empty());
        // A field shows its sample, not the record's value: its ink is
        // only checked to stand whole inside its line.
        if (!field) {
            EXPECT_NEAR(onPage.top - top, onScreen.top, 1.0);
            EXPECT_NEAR(onPage.bottom - top, onScreen.bottom, 1.0);
        }
        if (field) {
            EXPECT_GT(onScreen.top, layout.lineTop(o.run.line));
        }
        ++checked;
    }
    EXPECT_GE(checked, 13);
}

// The lines follow a change of font at once, and its undo.
TEST_F(LinesAsPrinted, ALineFollowsAFontChangeAndItsUndo) {
    design::DesignView view(report.doc);
    design::DesignSession& s = view.session();
    ASSERT_TRUE(s.isOpen());
    const int before = s.layout().line(0).height;
    const int below = s.layout().lineTop(1);
    int first = -1;
    for (int i = 0; i < s.layout().count() && first < 0; ++i)
        if (s.layout().object(i).run.line == 0) first = i;
    ASSERT_GE(first, 0);
    s.select(first, true);
    ASSERT_TRUE(s.applySize(240));
    EXPECT_GT(s.layout().line(0).height, before + 10);
    EXPECT_EQ(s.layout().lineTop(1), s.layout().lineBottom(0) + 1);
    ASSERT_TRUE(s.undo());
    EXPECT_EQ(s.layout().line(0).height, before);
    EXPECT_EQ(s.layout().lineTop(1), below);
}

// Boxes keep their place inside their lines: one inside the tall line of
// the 30-point field, one over two empty lines; on the page each side runs
// down the rows the view draws it on.
TEST_F(LinesAsPrinted, BoxesPrintOnTheRowsTheViewDrawsThemOn) {
    CKzDoc& doc = report.doc;
    auto box = [&](int line, int left, int top, int height) {
        doc::BoxObject b;
        b.line = static_cast<std::uint8_t>(line);
        b.left = left, b.width = 100;
        b.top = top, b.height = height;
        b.borders = 0x0F;
        doc.boxes.push_back(b);
    };
    box(10, 450, 6, 24);
    box(11, 600, 0, 32);
    design::DesignView view(doc);
    design::DesignSession& s = view.session();
    ASSERT_TRUE(s.isOpen());
    const test::PrintedPage printed = test::printedPage(doc, dir.path(), "boxes");
    ASSERT_FALSE(printed.image.isNull());
    const double top = doc.topMargin720 * 96.0 / 720;
    const int margin = static_cast<int>(std::lround(doc.settings[kRsLeftMargin] * 0.96));
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const int at = s.layout().find({design::Source::LineBox, i});
        ASSERT_GE(at, 0);
        const design::Rect shown = s.layout().object(at).rect;
        const test::PrintedEdge edge = test::leftEdgeOf(printed.image, margin + shown.left);
        ASSERT_TRUE(edge.found());
        EXPECT_NEAR(edge.top - top, shown.top, 1.0);
        EXPECT_NEAR(edge.bottom - top, shown.bottom, 1.0);
    }
}

// A selected text paints its background over what lies under it, yet a
// text it overlaps stays in sight: both print.
TEST_F(LinesAsPrinted, AnOverlappedTextStaysInSightWhileItsNeighbourIsSelected) {
    CKzDoc& doc = report.doc;
    doc::TextObject over = doc.textObjects.front();
    over.text = "Overlapping";
    over.layout.left = 60;
    over.layout.hlen = static_cast<std::uint8_t>(over.text.size());
    doc.textObjects.push_back(over);
    design::DesignView view(doc);
    design::DesignSession& s = view.session();
    ASSERT_TRUE(s.isOpen());
    const design::DesignLayout& layout = s.layout();
    const QImage plain = test::paintedLayout(view, doc);
    int neighbour = -1;
    for (int i = 0; i < layout.count(); ++i)
        if (layout.object(i).run.kind == run::ObjectKind::Text && layout.object(i).run.text == "Line0") neighbour = i;
    ASSERT_GE(neighbour, 0);
    s.select(neighbour, true);
    const QImage selected = test::paintedLayout(view, doc);
    // Inside the selection's frame, every pixel of ink stays.
    const design::Rect r = layout.object(neighbour).rect;
    int ink = 0;
    for (int y = r.top + 2; y <= r.bottom - 2; ++y)
        for (int x = r.left + 4; x <= r.right - 4; ++x) {
            if (qGray(plain.pixel(x, y)) >= 128) continue;
            ++ink;
            ASSERT_LT(qGray(selected.pixel(x, y)), 128) << x << "," << y;
        }
    EXPECT_GT(ink, 0);
}

}  // namespace
}  // namespace kz
