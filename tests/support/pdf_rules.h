#pragma once
// A printed PDF's straight strokes read back with poppler: pdftocairo
// writes the page as SVG, whose paths give each stroke's ends in points
// from the page's top left. Boxes and rules print as such strokes.
#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/test_support.h"

namespace kz::test {

// A stroke from (x0, y0) to (x1, y1), in points.
struct PdfStroke {
    double x0, y0, x1, y1;
    bool vertical() const { return std::abs(x0 - x1) < 0.01 && std::abs(y0 - y1) >= 0.01; }
    double top() const { return std::min(y0, y1); }
    double bottom() const { return std::max(y0, y1); }
};

namespace pdfrules {

// The value of an attribute of the element that starts at `at`.
inline std::string attribute(const std::string& svg, std::size_t at, const std::string& name) {
    const std::size_t end = svg.find('>', at);
    const std::size_t q = svg.find(" " + name + "=\"", at);
    if (q == std::string::npos || q > end) return {};
    const std::size_t from = q + name.size() + 3;
    return svg.substr(from, svg.find('"', from) - from);
}

// matrix(a, b, c, d, e, f), or the identity.
inline std::array<double, 6> matrixOf(std::string text) {
    std::array<double, 6> m{1, 0, 0, 1, 0, 0};
    const std::size_t open = text.find("matrix(");
    if (open == std::string::npos) return m;
    std::replace(text.begin(), text.end(), ',', ' ');
    std::istringstream in(text.substr(open + 7));
    for (double& v : m) in >> v;
    return m;
}

}  // namespace pdfrules

// The straight strokes of a page (1 is the first): each line-to of a path
// from the point before it. Curves and paths within groups that move
// them are not read.
inline std::vector<PdfStroke> pdfPageStrokes(const std::string& pdf, const std::filesystem::path& svgFile,
                                             int page = 1) {
    const std::string p = std::to_string(page);
    commandOutput("pdftocairo -svg -f " + p + " -l " + p + " '" + pdf + "' '" + svgFile.string() + "'");
    std::ifstream in(svgFile);
    std::stringstream text;
    text << in.rdbuf();
    const std::string svg = text.str();
    std::vector<PdfStroke> strokes;
    for (std::size_t at = 0; (at = svg.find("<path ", at)) != std::string::npos; ++at) {
        const auto m = pdfrules::matrixOf(pdfrules::attribute(svg, at, "transform"));
        std::istringstream d(pdfrules::attribute(svg, at, "d"));
        double x = 0, y = 0;
        for (std::string op; d >> op;) {
            double nx = 0, ny = 0;
            if (op != "M" && op != "L") break;
            d >> nx >> ny;
            const double px = m[0] * nx + m[2] * ny + m[4], py = m[1] * nx + m[3] * ny + m[5];
            if (op == "L") strokes.push_back({x, y, px, py});
            x = px, y = py;
        }
    }
    return strokes;
}

}  // namespace kz::test
