#pragma once
// The two pictures a test of "the page prints what the view shows"
// compares: the design view's layout painted whole, and the open report
// printed through the page driver to a PDF whose first page is rendered at
// 96 pixels an inch, where a page pixel is a layout pixel; with the dark
// pixels of a region and the words pdftotext boxes on the page.
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/designer_print.h"
#include "design/view/design_view.h"
#include "design/view/layout_painter.h"
#include "document/kz_doc.h"
#include "tests/support/pdf_words.h"

namespace kz::test {

inline QImage paintedLayout(design::DesignView& view, const CKzDoc& doc) {
    const design::DesignLayout& layout = view.session().layout();
    QImage screen(layout.width(), layout.height(), QImage::Format_RGB32);
    QPainter p(&screen);
    design::LayoutPainter(view.session(), doc, view.commands().options).paint(p, screen.rect());
    return screen;
}

struct PrintedPage {
    std::string pdf;
    QImage image;  // the first page at 96 pixels an inch
    std::vector<PdfWord> words;
};

// The report printed to dir/name.pdf (the test fails when it is not).
inline PrintedPage printedPage(CKzDoc& doc, const std::filesystem::path& dir, const std::string& name) {
    PrintedPage page;
    page.pdf = (dir / (name + ".pdf")).string();
    doc.content.page.words[kRsOutputKind] = 2;
    doc.content.page.outputFile = page.pdf;
    EXPECT_TRUE(designerPrintReport(doc, false));
    const std::string base = (dir / name).string();
    commandOutput("pdftoppm -r 96 -f 1 -l 1 -singlefile '" + page.pdf + "' '" + base + "'");
    page.image = QImage(QString::fromStdString(base + ".ppm")).convertToFormat(QImage::Format_RGB32);
    page.words = pdfPageWords(page.pdf);
    return page;
}

// The columns and rows of dark pixels inside a region.
struct Ink {
    int left = 1 << 30, right = -1, top = 1 << 30, bottom = -1;
    bool empty() const { return right < 0; }
};
inline Ink inkIn(const QImage& image, const QRect& region) {
    Ink ink;
    const QRect r = region.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (qGray(image.pixel(x, y)) < 128) {
                ink.left = std::min(ink.left, x), ink.right = std::max(ink.right, x);
                ink.top = std::min(ink.top, y), ink.bottom = std::max(ink.bottom, y);
            }
    return ink;
}

inline std::optional<PdfWord> findWord(const std::vector<PdfWord>& words, const std::string& text) {
    for (const PdfWord& w : words)
        if (w.text == text) return w;
    return std::nullopt;
}

}  // namespace kz::test
