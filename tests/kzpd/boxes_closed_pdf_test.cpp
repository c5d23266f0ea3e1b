// Boxes drawn by the page driver into a PDF that poppler reads back: a box
// from a band's first line to its last closes on that last line, whether
// the line is empty or holds a field, in every band; one whose last line
// never prints stops at the bottom of the page's body, above the footer.
#include <gtest/gtest.h>

#include <map>
#include <sstream>

#include "tests/kzpd/run_to_pdf.h"
#include "tests/support/pdf_rules.h"
#include "tests/support/test_support.h"

namespace kz {
namespace {

using run::ObjectKind;

// Every line is a sixth of an inch (12 points) high.
constexpr int kLineHeight = 120;
// The box's left edge: half an inch of margin and 200 layout pixels.
constexpr double kBoxLeft = 36 + 200 * 72.0 / 96;
// The bottom of the page's body: 11 inches less the inch of bottom margin
// and the page footer's line.
constexpr double kBodyBottom = 792 - 72 - 12;

enum class EndLine { Empty, Field, Hidden };

struct Case {
    const char* name;
    int band;
    EndLine end;
    int printed;    // boxes on the page
    double height;  // points; 0: down to the bottom of the body
};

TEST(BoxesClosedPdf, EveryBoxClosesOnItsLastLine) {
    const Case cases[] = {
        {"title", run::kTitle, EndLine::Empty, 1, 24},
        {"page header", run::kPageHeader, EndLine::Empty, 1, 24},
        {"group header", run::kGroupHeader1, EndLine::Empty, 2, 24},
        {"record", run::kRecord, EndLine::Empty, 3, 24},
        {"group footer", run::kGroupFooter1, EndLine::Empty, 2, 24},
        {"summary", run::kSummary, EndLine::Empty, 1, 24},
        {"record, a field on its last line", run::kRecord, EndLine::Field, 3, 24},
        {"record, its last line never printing", run::kRecord, EndLine::Hidden, 1, 0},
    };
    test::TempDir dir;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        run::test::RunFixture f;
        const int name = f.textField("NAME", 8);
        const int zero = f.numberField("ZERO", 2, 0);
        f.group(0, name);
        const auto line = [&](int band, int condition = -1) {
            const int i = f.line(band, 0, condition);
            f.layout.lines[static_cast<std::size_t>(i)].heightUnit = 1;
            f.layout.lines[static_cast<std::size_t>(i)].fixedHeight = kLineHeight;
            return i;
        };
        // Each band: a field on its first line, the box's last line below.
        std::map<int, std::pair<int, int>> lines;
        for (int band : {run::kTitle, run::kPageHeader, run::kGroupHeader1, run::kRecord, run::kGroupFooter1,
                         run::kSummary, run::kPageFooter}) {
            const int first = line(band);
            f.place(first, name, 0, 63);
            if (band == run::kPageFooter) continue;
            const int last = line(band, band == k.band && k.end == EndLine::Hidden ? zero : -1);
            if (band == k.band && k.end == EndLine::Field) f.place(last, name, 0, 63);
            lines[band] = {first, last};
        }
        f.graphic(ObjectKind::Box, lines[k.band].first, lines[k.band].second, 200, 300).edges = 0x0F;

        const std::string pdf = (dir / "boxes.pdf").string();
        ASSERT_EQ(kzpdtest::runToPdf(f, {name, zero},
                                     {{run::test::str("A"), run::test::num(0)},
                                      {run::test::str("A"), run::test::num(0)},
                                      {run::test::str("B"), run::test::num(0)}},
                                     pdf),
                  1);
        std::vector<test::PdfStroke> sides;
        for (const test::PdfStroke& s : test::pdfPageStrokes(pdf, dir / "boxes.svg"))
            if (s.vertical() && std::abs(s.x0 - kBoxLeft) < 0.5) sides.push_back(s);
        std::ostringstream seen;
        for (const test::PdfStroke& s : sides) seen << " " << s.top() << "-" << s.bottom();
        EXPECT_EQ(static_cast<int>(sides.size()), k.printed) << seen.str();
        for (const test::PdfStroke& s : sides) {
            if (k.height > 0)
                EXPECT_NEAR(s.bottom() - s.top(), k.height, 0.2) << seen.str();
            else
                EXPECT_NEAR(s.bottom(), kBodyBottom, 0.2) << seen.str();
        }
    }
}

}  // namespace
}  // namespace kz
