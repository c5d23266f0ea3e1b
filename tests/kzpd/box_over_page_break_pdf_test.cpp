// A box over more empty lines than fit at the foot of a page, in the record
// band and in a group footer, drawn by the page driver into a PDF that
// poppler reads back: the page breaks inside the box; the part on the first
// page runs down to the bottom of the body with no bottom edge, the rest
// goes on at the top of the next page with no top edge and closes with its
// bottom edge on the box's last line.
#include <gtest/gtest.h>

#include <sstream>

#include "tests/kzpd/run_to_pdf.h"
#include "tests/support/pdf_rules.h"
#include "tests/support/test_support.h"

namespace kz {
namespace {

using run::ObjectKind;

// Every line is a sixth of an inch (12 points) high.
constexpr int kLineHeight = 120;
constexpr double kLinePoints = 12;
// The box's sides: half an inch of margin and 200 or 300 layout pixels.
constexpr double kBoxLeft = 36 + 200 * 72.0 / 96, kBoxRight = 36 + 300 * 72.0 / 96;
// The page's body: below the inch of top margin and the page header's
// line, above the inch of bottom margin and the page footer's line.
constexpr double kBodyTop = 72 + 12, kBodyBottom = 792 - 72 - 12;
// The box's lines: more than the 52 of a page's body.
constexpr int kBoxLines = 60;

// One page's part of the box: its left side, and whether a top and a
// bottom edge close it.
struct BoxPart {
    int page = 0;
    test::PdfStroke side{};
    bool topEdge = false, bottomEdge = false;
};

std::vector<BoxPart> boxParts(const std::string& pdf, int pages, const std::filesystem::path& dir) {
    std::vector<BoxPart> parts;
    for (int page = 1; page <= pages; ++page) {
        const std::vector<test::PdfStroke> strokes =
            test::pdfPageStrokes(pdf, dir / ("page" + std::to_string(page) + ".svg"), page);
        for (const test::PdfStroke& s : strokes) {
            if (!s.vertical() || std::abs(s.x0 - kBoxLeft) > 0.5) continue;
            BoxPart part{page, s};
            for (const test::PdfStroke& e : strokes) {
                const bool across = std::abs(e.y0 - e.y1) < 0.01 && std::min(e.x0, e.x1) < kBoxLeft + 0.5 &&
                                    std::max(e.x0, e.x1) > kBoxRight - 0.5;
                if (!across) continue;
                if (std::abs(e.y0 - s.top()) < 0.5) part.topEdge = true;
                if (std::abs(e.y0 - s.bottom()) < 0.5) part.bottomEdge = true;
            }
            parts.push_back(part);
        }
    }
    return parts;
}

TEST(BoxOverPageBreakPdf, TheBoxGoesOnOverTheNextPage) {
    test::TempDir dir;
    for (int band : {run::kRecord, run::kGroupFooter1}) {
        SCOPED_TRACE(band);
        run::test::RunFixture f;
        const int name = f.textField("NAME", 8);
        f.group(0, name);
        const auto line = [&](int b) {
            const int i = f.line(b);
            f.layout.lines[static_cast<std::size_t>(i)].heightUnit = 1;
            f.layout.lines[static_cast<std::size_t>(i)].fixedHeight = kLineHeight;
            return i;
        };
        f.place(line(run::kPageHeader), name, 0, 63);
        // The band: a field on its first line, where the box starts, and
        // empty lines down to the box's last.
        int first = -1, last = -1;
        for (int b : {run::kRecord, run::kGroupFooter1}) {
            const int l = line(b);
            f.place(l, name, 0, 63);
            if (b != band) continue;
            first = l;
            for (int i = 1; i < kBoxLines; ++i) last = line(b);
        }
        f.place(line(run::kPageFooter), name, 0, 63);
        f.graphic(ObjectKind::Box, first, last, 200, 300).edges = 0x0F;

        const std::string pdf = (dir / "box.pdf").string();
        const int pages = kzpdtest::runToPdf(f, {name}, {{run::test::str("A")}}, pdf);
        const std::vector<BoxPart> parts = boxParts(pdf, pages, dir.path());
        std::ostringstream seen;
        for (const BoxPart& p : parts)
            seen << " page " << p.page << ": " << p.side.top() << "-" << p.side.bottom() << (p.topEdge ? " top" : "")
                 << (p.bottomEdge ? " bottom" : "");
        ASSERT_EQ(parts.size(), 2u) << seen.str();
        const BoxPart &above = parts[0], &below = parts[1];
        EXPECT_EQ(below.page, above.page + 1) << seen.str();
        // The first part opens with its top edge and runs to the foot, open.
        EXPECT_TRUE(above.topEdge) << seen.str();
        EXPECT_FALSE(above.bottomEdge) << seen.str();
        EXPECT_NEAR(above.side.bottom(), kBodyBottom, 0.2) << seen.str();
        // The rest starts under the next page's header, open, and closes on
        // the box's last line: every line of the box is on one page or the
        // other.
        EXPECT_FALSE(below.topEdge) << seen.str();
        EXPECT_TRUE(below.bottomEdge) << seen.str();
        EXPECT_NEAR(below.side.top(), kBodyTop, 0.2) << seen.str();
        const double lines = std::floor((above.side.bottom() - above.side.top()) / kLinePoints + 1e-6) +
                             (below.side.bottom() - below.side.top()) / kLinePoints;
        EXPECT_NEAR(lines, kBoxLines, 0.01) << seen.str();
    }
}

}  // namespace
}  // namespace kz
