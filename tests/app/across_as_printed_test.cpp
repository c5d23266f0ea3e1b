// Records printed one, two and three across, with a box outlined around
// each record's field and a line outlined under it, and a box around the
// page header's one line: printed through the page driver to PDF and the
// strokes read back (pdftocairo -svg), every record has its one box and its
// one line, where the design view draws them, moved a record's width right
// for each column and a row's height down for each row; the page header's
// box closes on its line.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "design/design_session.h"
#include "tests/app/saved_city_report.h"
#include "tests/app/view_beside_page.h"
#include "tests/support/pdf_rules.h"

namespace kz {
namespace {

// Points a layout pixel (96 an inch on a page of 72).
constexpr double kPt = 0.75;

class AcrossAsPrinted : public ::testing::Test {
protected:
    void SetUp() override {
        report.open(dir.path(), doctest::dbfTable({{"NAME", 'C', 8, 0}}),
                    {"OSLO    ", "ROME    ", "BERN    ", "LIMA    ", "NICE    "});
        if (HasFatalFailure()) return;
        CKzDoc& doc = report.doc;
        ASSERT_FALSE(doc.textObjects.empty());
        ASSERT_FALSE(doc.entryLayouts.empty());
        doc::TextObject head = doc.textObjects.front();
        doc.textObjects.clear();
        doc.boxes.clear();
        for (doc::BandLine& l : doc.bandLines) l = doc::BandLine{};
        // The page header: one line of text; the record band: the field,
        // an empty line for the line under it and an empty line between
        // the rows.
        doc.bandLines[0].band = run::kPageHeader;
        head.text = "Cities";
        head.layout.line = 0;
        head.layout.left = 20;
        head.layout.hlen = static_cast<std::uint8_t>(head.text.size());
        head.layout.hatt = 0;
        doc.textObjects.push_back(head);
        doc.bandLines[1].band = run::kRecord;
        doc.bandLines[2].band = run::kRecord;
        doc.bandLines[3].band = run::kRecord;
        for (auto& [entry, placed] : doc.entryLayouts) {
            placed.layout.line = 1;
            placed.layout.left = 30;
        }
        doc.lastBandLine = 3;
    }

    test::TempDir dir;
    SavedCityReport report;
};

TEST_F(AcrossAsPrinted, EachRecordHasItsBoxAndItsLine) {
    CKzDoc& doc = report.doc;
    // Outlined in the view as a user outlines them.
    {
        design::DesignView view(doc);
        design::DesignSession& s = view.session();
        ASSERT_TRUE(s.isOpen());
        const design::DesignLayout& l = s.layout();
        const auto outline = [&](design::DesignSession::Placing kind, int x1, int y1, int x2, int y2) {
            s.beginPlacing(kind);
            ASSERT_TRUE(s.placeOutline(x1, y1, x2, y2));
        };
        outline(design::DesignSession::Placing::Box, 10, l.lineTop(0), 120, l.lineBottom(0));
        // One reaching a row onto the record's first line: it prints once.
        outline(design::DesignSession::Placing::Box, 600, l.lineTop(0) + 2, 700, l.lineBottom(0) + 1);
        outline(design::DesignSession::Placing::Box, 20, l.lineTop(1), 150, l.lineBottom(1));
        const int under = (l.lineTop(2) + l.lineBottom(2)) / 2;
        outline(design::DesignSession::Placing::Line, 20, under, 150, under);
        ASSERT_EQ(doc.boxes.size(), 4u);
    }
    design::DesignView view(doc);
    design::DesignSession& s = view.session();
    ASSERT_TRUE(s.isOpen());
    const design::DesignLayout& layout = s.layout();
    const auto shown = [&](int i) { return layout.object(layout.find({design::Source::LineBox, i})).rect; };
    const design::Rect headBox = shown(0), headOnto = shown(1), recordBox = shown(2), under = shown(3);
    // A row of records across is as high as the record band, its empty
    // last line too.
    const int rowHeight = layout.lineBottom(3) - layout.lineTop(1) + 1;
    const double top = doc.topMargin720 / 10.0;
    const double margin = doc.settings[kRsLeftMargin] * 0.72;

    const int records = 5;
    for (int across = 1; across <= 3; ++across) {
        SCOPED_TRACE(std::to_string(across) + " across");
        doc.settings[kRsRecordsAcrossMinus1] = across - 1;
        doc.settings[kRsRecordWidth] = 250;  // two and a half inches a record
        doc.UpdatePageLayout();
        const int cell = doc.recordWidthPixels;
        ASSERT_GT(cell, under.right);
        const std::string name = "across" + std::to_string(across);
        const test::PrintedPage printed = test::printedPage(doc, dir.path(), name);
        const std::vector<test::PdfStroke> strokes = test::pdfPageStrokes(printed.pdf, dir / (name + ".svg"));
        std::ostringstream seen;
        for (const test::PdfStroke& k : strokes)
            if (k.x0 > margin / 2) seen << " (" << k.x0 << "," << k.y0 << ")-(" << k.x1 << "," << k.y1 << ")";
        // The strokes at a layout rectangle's left side and along its bottom.
        const auto sides = [&](const design::Rect& r, int dx, int dy) {
            int n = 0;
            for (const test::PdfStroke& k : strokes)
                if (k.vertical() && std::abs(k.x0 - (margin + (r.left + dx) * kPt)) < 0.5 &&
                    std::abs(k.top() - (top + (r.top + dy) * kPt)) < 1 &&
                    std::abs(k.bottom() - (top + (r.bottom + 1 + dy) * kPt)) < 1)
                    ++n;
            return n;
        };
        const auto rules = [&](const design::Rect& r, int dx, int dy) {
            int n = 0;
            for (const test::PdfStroke& k : strokes)
                if (!k.vertical() && std::abs(k.y0 - k.y1) < 0.01 && std::abs(k.y0 - (top + (r.top + dy) * kPt)) < 1 &&
                    std::abs(std::min(k.x0, k.x1) - (margin + (r.left + dx) * kPt)) < 0.5 &&
                    std::abs(std::max(k.x0, k.x1) - (margin + (r.right + dx) * kPt)) < 1)
                    ++n;
            return n;
        };
        // The page header's boxes close on their line, or on the record's
        // first row: their sides run down as far as the view draws them.
        EXPECT_EQ(sides(headBox, 0, 0), 1) << seen.str();
        EXPECT_EQ(sides(headOnto, 0, 0), 1) << seen.str();
        // Each box has two sides: the page header's and each record's (the
        // glyphs' outlines lie at the page's corner).
        int vertical = 0;
        for (const test::PdfStroke& k : strokes) vertical += k.vertical() && k.x0 > margin / 2 ? 1 : 0;
        EXPECT_EQ(vertical, 2 * (2 + records)) << seen.str();
        for (int r = 0; r < records; ++r) {
            SCOPED_TRACE("record " + std::to_string(r));
            const int dx = (r % across) * cell, dy = (r / across) * rowHeight;
            EXPECT_EQ(sides(recordBox, dx, dy), 1) << seen.str();
            EXPECT_EQ(rules(under, dx, dy), 1) << seen.str();
        }
    }
}

}  // namespace
}  // namespace kz
