// The design view draws text as the page prints it: the headings of a
// report, in a proportional face at a size that is no whole number of
// pixels, are printed to PDF and the page rendered at 96 pixels an inch,
// where a page pixel is a layout pixel. Each heading's ink on the page is
// as wide as on the screen and stands where the screen puts it, within a
// pixel.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "tests/app/saved_city_report.h"
#include "tests/app/view_beside_page.h"

namespace kz {
namespace {

using test::commandOutput;

TEST(DrawnAsPrinted, HeadingsInkAsWideAndWhereTheViewDrawsThem) {
    test::TempDir dir;
    SavedCityReport report;
    report.open(dir.path(),
                doctest::dbfTable({{"CUSTOMER", 'C', 24, 0}, {"AMOUNT", 'N', 9, 2}, {"WAREHOUSE", 'C', 14, 0}}),
                {"Anderson Wholesale        1234.50Bergen        "});
    if (HasFatalFailure()) return;
    CKzDoc& doc = report.doc;
    // The headings in a proportional face at 9.5 points (12.67 pixels), one
    // of them bold.
    doc.content.fontFaces.push_back("DejaVu Sans");
    const auto face = static_cast<std::uint8_t>(doc.content.fontFaces.size() - 1);
    const std::vector<std::string> names = {"CUSTOMER", "AMOUNT", "WAREHOUSE"};
    int headings = 0;
    for (doc::TextObject& t : doc.textObjects)
        if (std::find(names.begin(), names.end(), t.text) != names.end()) {
            t.layout.font = face;
            t.layout.hpoints = 95;
            if (t.text == "WAREHOUSE") t.layout.hatt |= 1;
            ++headings;
        }
    ASSERT_EQ(headings, 3);

    design::DesignView view(doc);
    design::DesignSession& s = view.session();
    ASSERT_TRUE(s.isOpen());
    const QImage screen = test::paintedLayout(view, doc);
    const test::PrintedPage out = test::printedPage(doc, dir.path(), "out");
    const QImage& page = out.image;
    ASSERT_FALSE(page.isNull());
    const int leftMargin = static_cast<int>(std::lround(doc.settings[kRsLeftMargin] * 0.96));

    std::optional<int> dy;
    for (const design::DesignObject& o : s.layout().objects()) {
        if (o.run.kind != run::ObjectKind::Text || std::find(names.begin(), names.end(), o.run.text) == names.end())
            continue;
        SCOPED_TRACE(o.run.text);
        const test::Ink shown = test::inkIn(screen, QRect(QPoint(o.rect.left - 3, s.layout().lineTop(o.run.line)),
                                                          QPoint(o.rect.right + 3, s.layout().lineBottom(o.run.line))));
        const auto word = test::findWord(out.words, o.run.text);
        ASSERT_TRUE(word) << commandOutput("pdftotext -layout '" + out.pdf + "' -");
        // The word's columns, a little wider; its band line's rows on the
        // page: the layout's moved down by where the first heading's ink
        // begins (the word's box reaches into the line below).
        const int left = static_cast<int>(word->x0 / 0.75) - 3, right = static_cast<int>(word->x1 / 0.75) + 3;
        ASSERT_FALSE(shown.empty());
        if (!dy) {
            const test::Ink first = test::inkIn(page, QRect(QPoint(left, static_cast<int>(word->y0 / 0.75) - 1),
                                                            QPoint(right, static_cast<int>(word->y1 / 0.75))));
            ASSERT_FALSE(first.empty());
            dy = first.top - shown.top;
        }
        const test::Ink printed = test::inkIn(page, QRect(QPoint(left, s.layout().lineTop(o.run.line) + *dy),
                                                          QPoint(right, s.layout().lineBottom(o.run.line) + *dy)));
        ASSERT_FALSE(printed.empty());
        EXPECT_NEAR(printed.right - printed.left, shown.right - shown.left, 1);
        EXPECT_NEAR(printed.bottom - printed.top, shown.bottom - shown.top, 1);
        // Across, the page is the layout moved by the left margin; down, by
        // one offset for every heading.
        EXPECT_NEAR(printed.left - shown.left, leftMargin, 1);
        EXPECT_NEAR(printed.top - shown.top, *dy, 1);
        EXPECT_NEAR(printed.bottom - shown.bottom, *dy, 1);
    }
}

}  // namespace
}  // namespace kz
