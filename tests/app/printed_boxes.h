#pragma once
// Boxes read back from a printed PDF: its first page rendered by poppler at
// 96 pixels an inch (a page pixel is then a layout pixel), and a box's left
// edge found as the longest run of dark pixels down a column.
#include <QImage>
#include <QString>
#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>

#include "tests/support/test_support.h"

namespace kz::test {

inline std::optional<QImage> renderFirstPage(const std::string& pdf, const std::filesystem::path& base) {
    commandOutput("pdftoppm -r 96 -f 1 -l 1 -singlefile '" + pdf + "' '" + base.string() + "'");
    QImage page = QImage(QString::fromStdString(base.string() + ".ppm")).convertToFormat(QImage::Format_RGB32);
    if (page.isNull()) return std::nullopt;
    return page;
}

// The rows of a vertical edge on the page.
struct PrintedEdge {
    int top = -1, bottom = -1;
    bool found() const { return top >= 0; }
};

// The longest run of dark pixels down the column x or the columns beside it.
inline PrintedEdge leftEdgeOf(const QImage& page, int x) {
    PrintedEdge best;
    for (int c = std::max(x - 1, 0); c <= std::min(x + 1, page.width() - 1); ++c) {
        int start = -1;
        for (int y = 0; y <= page.height(); ++y) {
            const bool dark = y < page.height() && qGray(page.pixel(c, y)) < 128;
            if (dark && start < 0) start = y;
            if (!dark && start >= 0) {
                if (!best.found() || y - 1 - start > best.bottom - best.top) best = {start, y - 1};
                start = -1;
            }
        }
    }
    return best;
}

}  // namespace kz::test
