// Boxes outlined with the mouse on the last line of the title, of several
// heights (one filling the line, one reaching onto the page header's first
// row), print as the design view shows them: the page is rendered at 96
// pixels an inch, where a page pixel is a layout pixel, and each box's
// left edge is found as a dark column where the box stands in its line,
// none a frame that runs on down the page.
#include <gtest/gtest.h>

#include <QImage>
#include <QTest>
#include <cmath>
#include <cstring>
#include <memory>
#include <optional>

#include "app/designer_print.h"
#include "design/design_commands.h"
#include "design/view/design_view.h"
#include "tests/app/saved_city_report.h"
#include "tests/app/printed_boxes.h"
#include "tests/support/pdf_rules.h"

namespace kz {
namespace {

using test::commandOutput;

// The saved city report open in a design view, and the title's last line
// (the page header follows it).
class BoxesInTheirBand : public ::testing::Test {
protected:
    test::TempDir dir;
    SavedCityReport report;
    std::unique_ptr<design::DesignView> view;
    int titleLast = -1;

    void SetUp() override {
        report.open(dir.path(), doctest::dbfTable({{"CITY", 'C', 8, 0}, {"AMOUNT", 'N', 9, 2}}),
                    {"Oslo      1234.50", "Rome       -98.25"});
        if (HasFatalFailure()) return;
        view = std::make_unique<design::DesignView>(report.doc);
        view->resize(1100, 600);
        view->show();
        const design::DesignSession& s = view->session();
        ASSERT_TRUE(s.isOpen());
        for (int l = 0; l < s.layout().lastLine(); ++l)
            if (s.layout().line(l).band == doc::kBandTitle && s.layout().line(l + 1).band != doc::kBandTitle)
                titleLast = l;
        ASSERT_GE(titleLast, 1);
    }
};

TEST_F(BoxesInTheirBand, BoxesOnABandsLastLinePrintAsDrawn) {
    CKzDoc& doc = report.doc;
    design::DesignView& view = *this->view;
    design::DesignSession& s = view.session();
    const int line = titleLast;
    const int top = s.layout().lineTop(line), bottom = s.layout().lineBottom(line);
    const int w = s.layout().columnWidth();
    // Off the grid (on it an outline takes whole band lines), outlined from
    // a row to a row: the whole line, its lower part, its middle, and from
    // inside it down onto the page header's first row.
    s.snapToGrid = false;
    struct Outline {
        int from, to;
    };
    const Outline outlines[] = {{top, bottom}, {top + 4, bottom}, {top + 3, bottom - 3}, {top + 2, bottom + 1}};
    QWidget* vp = view.viewport();
    int column = 40;
    for (const Outline& o : outlines) {
        ASSERT_TRUE(view.runCommand(design::kCmdInsertBox));
        QTest::mousePress(vp, Qt::LeftButton, {}, view.toViewport(column * w, o.from));
        QTest::mouseMove(vp, view.toViewport(column * w + 20, o.to));
        QTest::mouseRelease(vp, Qt::LeftButton, {}, view.toViewport((column + 8) * w, o.to));
        column += 12;
    }
    ASSERT_EQ(doc.boxes.size(), std::size(outlines));
    std::vector<design::Rect> shown;
    for (int i = 0; i < static_cast<int>(std::size(outlines)); ++i) {
        const design::Rect r = s.layout().object(s.layout().find({design::Source::LineBox, i})).rect;
        EXPECT_EQ(r.top, outlines[i].from);
        EXPECT_EQ(r.bottom, outlines[i].to);
        shown.push_back(r);
    }

    const std::string pdf = (dir / "boxes.pdf").string();
    doc.content.page.words[kRsOutputKind] = 2;
    doc.content.page.outputFile = pdf;
    ASSERT_TRUE(designerPrintReport(doc, false));
    const std::optional<QImage> page = test::renderFirstPage(pdf, dir / "page");
    ASSERT_TRUE(page);
    const int margin = static_cast<int>(std::lround(doc.settings[kRsLeftMargin] * 0.96));
    std::vector<test::PrintedEdge> edges;
    for (const design::Rect& r : shown) {
        edges.push_back(test::leftEdgeOf(*page, margin + r.left));
        ASSERT_TRUE(edges.back().found()) << r.left;
    }
    // The title line prints as high as its text makes it: the line-filling
    // box is as high as that, and the others keep their place in it at
    // that scale.
    const double scale = static_cast<double>(edges[0].bottom - edges[0].top) / (shown[0].bottom - shown[0].top);
    for (std::size_t i = 1; i + 1 < shown.size(); ++i) {
        SCOPED_TRACE("box " + std::to_string(i));
        EXPECT_NEAR(edges[i].top - edges[0].top, (shown[i].top - top) * scale, 1.5);
        EXPECT_NEAR(edges[i].bottom - edges[0].top, (shown[i].bottom - top) * scale, 1.5);
    }
    // The one drawn onto the page header's first row opens at its distance
    // above the title line's bottom and ends on that row, not at the
    // bottom of the page.
    const test::PrintedEdge& across = edges.back();
    EXPECT_NEAR(edges[0].bottom - across.top, bottom - shown.back().top + 1, 1.5);
    EXPECT_GT(across.bottom, edges[0].bottom);
    EXPECT_LE(across.bottom, edges[0].bottom + 3);
}

// A box outlined with the mouse over the title's last two lines, which hold
// nothing else (the last line of the band is then where it ends): printed,
// its sides are as high as those two lines and it closes there, not at the
// foot of the page.
TEST_F(BoxesInTheirBand, ABoxEndingOnTheBandsLastEmptyLineClosesThere) {
    CKzDoc& doc = report.doc;
    design::DesignView& view = *this->view;
    design::DesignSession& s = view.session();
    const int last = titleLast;
    const int w = s.layout().columnWidth();
    ASSERT_TRUE(view.runCommand(design::kCmdInsertBox));
    QWidget* vp = view.viewport();
    QTest::mousePress(vp, Qt::LeftButton, {}, view.toViewport(40 * w, s.layout().lineTop(last - 1)));
    QTest::mouseMove(vp, view.toViewport(44 * w, s.layout().lineBottom(last)));
    QTest::mouseRelease(vp, Qt::LeftButton, {}, view.toViewport(48 * w, s.layout().lineBottom(last)));
    ASSERT_EQ(doc.boxes.size(), 1u);
    const design::Rect r = s.layout().object(s.layout().find({design::Source::LineBox, 0})).rect;
    for (int i = 0; i < s.layout().count(); ++i)
        if (s.layout().object(i).ref.source != design::Source::LineBox) {
            ASSERT_NE(s.layout().object(i).run.line, last) << "the title's last line holds something else";
        }

    const std::string pdf = (dir / "box.pdf").string();
    doc.content.page.words[kRsOutputKind] = 2;
    doc.content.page.outputFile = pdf;
    ASSERT_TRUE(designerPrintReport(doc, false));
    // The box's left side, in points: the left margin and its layout pixels.
    const double left = doc.settings[kRsLeftMargin] * 0.72 + r.left * 0.75;
    std::vector<test::PdfStroke> sides;
    for (const test::PdfStroke& st : test::pdfPageStrokes(pdf, dir / "box.svg"))
        if (st.vertical() && std::abs(st.x0 - left) < 1) sides.push_back(st);
    ASSERT_EQ(sides.size(), 1u);
    // Two empty lines of about a sixth of an inch each, in the title at
    // the top of the page.
    EXPECT_NEAR(sides[0].bottom() - sides[0].top(), 24, 3);
    EXPECT_LT(sides[0].bottom(), 3 * 72);
}

}  // namespace
}  // namespace kz
