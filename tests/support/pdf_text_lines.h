#pragma once
// Text pages compared with the text they print: a PDF's lines rebuilt from
// pdftotext's word boxes (a fixed-pitch face: every word at its column), and
// a text's non-empty lines with their shared indent taken off, so that the
// page's margins and line spacing drop out of the comparison.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/test_support.h"

namespace kz::test {

// The non-empty lines of a text without trailing blanks, the indent they
// share taken off.
inline std::vector<std::string> shownLines(const std::vector<std::string>& text) {
    std::vector<std::string> lines;
    for (std::string l : text) {
        while (!l.empty() && l.back() == ' ') l.pop_back();
        if (!l.empty()) lines.push_back(l);
    }
    std::size_t indent = std::string::npos;
    for (const std::string& l : lines) indent = std::min(indent, l.find_first_not_of(' '));
    for (std::string& l : lines) l.erase(0, indent);
    return lines;
}

// A PDF's text lines rebuilt from pdftotext's word boxes: words of one
// baseline make a line, each at the column its left edge stands at in the
// fixed-pitch face.
inline std::vector<std::string> pdfTextLines(const std::string& pdf) {
    const std::string html = commandOutput("pdftotext -bbox '" + pdf + "' -");
    struct Word {
        int page;
        double x, y, width;
        std::string text;
    };
    std::vector<Word> words;
    int page = 0;
    for (std::size_t at = 0; (at = html.find('<', at)) != std::string::npos; ++at) {
        if (html.compare(at, 5, "<page") == 0) ++page;
        if (html.compare(at, 6, "<word ") != 0) continue;
        const auto attr = [&](const char* name) {
            const std::size_t p = html.find(std::string(name) + "=\"", at);
            return std::stod(html.substr(p + std::strlen(name) + 2));
        };
        const std::size_t open = html.find('>', at) + 1, close = html.find("</word>", open);
        std::string text = html.substr(open, close - open);
        for (const auto& [from, to] : {std::pair<std::string, std::string>{"&lt;", "<"},
                                       {"&gt;", ">"},
                                       {"&quot;", "\""},
                                       {"&apos;", "'"},
                                       {"&amp;", "&"}})
            for (std::size_t e = text.find(from); e != std::string::npos; e = text.find(from, e + 1))
                text.replace(e, from.size(), to);
        words.push_back({page, attr("xMin"), attr("yMin"), attr("xMax") - attr("xMin"), text});
    }
    double left = 1e9, pitch = 0;
    std::size_t chars = 0;
    for (const Word& w : words) {
        left = std::min(left, w.x);
        pitch += w.width;
        chars += w.text.size();
    }
    pitch = chars ? pitch / static_cast<double>(chars) : 6;
    std::stable_sort(words.begin(), words.end(), [](const Word& a, const Word& b) {
        return a.page != b.page ? a.page < b.page : a.y + 2 < b.y ? true : b.y + 2 < a.y ? false : a.x < b.x;
    });
    std::vector<std::string> lines;
    const Word* previous = nullptr;
    for (const Word& w : words) {
        if (!previous || previous->page != w.page || std::abs(previous->y - w.y) > 2) lines.emplace_back();
        const auto column = static_cast<std::size_t>(std::lround((w.x - left) / pitch));
        std::string& l = lines.back();
        if (l.size() < column) l.append(column - l.size(), ' ');
        l.replace(column, w.text.size(), w.text);
        previous = &w;
    }
    return lines;
}

}  // namespace kz::test
