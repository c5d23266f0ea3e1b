#pragma once
// A printed PDF read back with poppler: the words of a page with their boxes,
// and the fonts it embeds, for checking what prints against what the
// designer drew.
#include <cstring>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/test_support.h"

namespace kz::test {

// A word of a page and its box in points, from the page's top left.
struct PdfWord {
    double x0, y0, x1, y1;
    std::string text;
};

// The words of a page (1 is the first) as pdftotext -bbox boxes them.
inline std::vector<PdfWord> pdfPageWords(const std::string& pdf, int page = 1) {
    const std::string p = std::to_string(page);
    const std::string html = commandOutput("pdftotext -f " + p + " -l " + p + " -bbox '" + pdf + "' -");
    std::vector<PdfWord> words;
    for (std::size_t at = 0; (at = html.find("<word ", at)) != std::string::npos; ++at) {
        const auto attr = [&](const char* name) {
            const std::size_t q = html.find(std::string(name) + "=\"", at);
            return std::stod(html.substr(q + std::strlen(name) + 2));
        };
        const std::size_t open = html.find('>', at) + 1, close = html.find("</word>", open);
        words.push_back({attr("xMin"), attr("yMin"), attr("xMax"), attr("yMax"), html.substr(open, close - open)});
    }
    return words;
}

// The font names pdffonts lists ("DejaVuSerif-Bold"), without subset tags.
inline std::set<std::string> pdfFontNames(const std::string& pdf) {
    std::set<std::string> names;
    std::istringstream lines(commandOutput("pdffonts '" + pdf + "'"));
    int row = 0;
    for (std::string line; std::getline(lines, line);) {
        if (row++ < 2 || line.empty()) continue;  // the heading and its rule
        std::string name = line.substr(0, line.find(' '));
        if (const auto plus = name.find('+'); plus != std::string::npos) name.erase(0, plus + 1);
        names.insert(name);
    }
    return names;
}

// The families of the fonts a PDF embeds, without their styles.
inline std::set<std::string> pdfFamilies(const std::string& pdf) {
    std::set<std::string> families;
    for (const std::string& n : pdfFontNames(pdf)) families.insert(n.substr(0, n.find('-')));
    return families;
}

// A family as a PDF's font names spell it: without blanks.
inline std::string pdfFamilyName(std::string family) {
    std::erase(family, ' ');
    return family;
}

}  // namespace kz::test
