/*
 * Collects the listing's text in one open line, which newLine moves to the finished lines. All
 * text goes in through putChar or putChars, and these two check the length limit, so print,
 * padBlanks and labelledText need no check of their own. The open line shows up in lines() and
 * takeLines() only after newLine has ended it. For word wrap labelledText calls breakText again
 * and again, each call giving one piece and the start of the rest. formatImplied and formatDate
 * stand apart from the writer and only return strings.
 */
#include "listing/spec_writer.h"

#include <cstdarg>
#include <cstdio>
#include <algorithm>

#include "services/date_format.h"

namespace kz::listing {

void SpecWriter::putChars(char c, int count) {
    for (int i = 0; i < count && line_.size() < kSpecLineLimit; ++i) line_.push_back(c);
}

void SpecWriter::putChar(char c) {
    if (line_.size() < kSpecLineLimit) line_.push_back(c);
}

void SpecWriter::putString(std::string_view text) {
    for (char c : text) putChar(c);
}

// Returns the length of the formatted text, even if part of it no longer fitted: 100 characters
// printed at column 60 store 68 and return 100.
int SpecWriter::print(const char* format, ...) {
    char buffer[1024];
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    if (n <= 0) return 0;
    // vsnprintf reports the length the full text would need, so the count is cut to the 1023
    // characters the buffer can really hold.
    const std::size_t length = std::min<std::size_t>(static_cast<std::size_t>(n), sizeof buffer - 1);
    putString(std::string_view(buffer, length));
    return static_cast<int>(length);
}

int SpecWriter::padBlanks(int n) {
    if (n > 0) putChars(' ', n);
    return n;
}

// A moved-from string has no guaranteed content, so it is cleared before the next line is built.
void SpecWriter::newLine() {
    lines_.push_back(std::move(line_));
    line_.clear();
}

void SpecWriter::sectionTitle(std::string_view title) {
    padBlanks(3);
    putString(title);
    newLine();
}

// The swap leaves the writer with no finished lines, while the open line stays and can be
// continued.
std::vector<std::string> SpecWriter::takeLines() {
    std::vector<std::string> out;
    out.swap(lines_);
    return out;
}

// The label on a line of its own (or the text after it on the same line),
// then the text: cut into pieces of the room left after the continuation
// indent with word wrap, else character by character up to column 75.
void SpecWriter::labelledText(std::optional<std::string_view> label, std::optional<std::string_view> text,
                              int labelIndent, bool breakFirst, int continuationIndent, bool wordWrap) {
    // Used only by the character-by-character path; word wrap works from the continuation indent
    // instead.
    int column = 0;
    if (label) {
        newLine();
        padBlanks(labelIndent);
        putString(*label);
        putChar(' ');
        column = labelIndent + static_cast<int>(label->size());
    }
    if (breakFirst) {
        newLine();
        padBlanks(continuationIndent);
        column = continuationIndent;
    }
    if (!text) return;
    if (wordWrap) {
        // At least 1, because with a width of 0 breakText would return an empty piece and a rest
        // at 0, and the loop would never end.
        const std::size_t width = static_cast<std::size_t>(std::max(1, kSpecWrapColumn - continuationIndent));
        std::string_view rest = *text;
        for (;;) {
            TextPiece p = breakText(rest, width, spaceDot_);
            putString(p.piece);
            // A text that ends with a line break leaves a rest at its very end; stopping here
            // avoids an empty continuation line.
            if (p.rest == std::string_view::npos || p.rest >= rest.size()) break;
            rest.remove_prefix(p.rest);
            newLine();
            padBlanks(continuationIndent);
        }
        return;
    }
    for (char c : *text) {
        // Character 255 ends the text. The cast is needed because a signed char would hold it as
        // -1.
        if (static_cast<unsigned char>(c) == 255) break;
        if (column >= kSpecWrapColumn) {
            newLine();
            padBlanks(continuationIndent);
            column = continuationIndent;
        }
        putChar(c);
        ++column;
    }
}

// The blank at a cut is dropped, but a comma stays with its piece. "alpha beta gamma" at width 12
// gives "alpha beta" with the rest at 11; "ab,cdef" at width 4 gives "ab," with the rest at 3.
TextPiece breakText(std::string_view text, std::size_t width, char spaceDot) {
    std::size_t lastBreak = std::string_view::npos, lastComma = std::string_view::npos;
    auto cleaned = [](std::string_view s) {
        std::string out(s);
        for (char& c : out)
            if (c == '\t') c = ' ';
        return out;
    };
    for (std::size_t i = 0; i < width; ++i) {
        if (i >= text.size()) return {cleaned(text), std::string_view::npos};
        const char c = text[i];
        if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') return {cleaned(text.substr(0, i)), i + 2};
        // A line feed alone breaks the line too: that is what the multi-line
        // edits of our dialogs store (a comment typed on two lines).
        if (c == '\n') return {cleaned(text.substr(0, i)), i + 1};
        if (c == ' ' || c == '\t' || c == spaceDot) lastBreak = i;
        if (c == ',') lastComma = i;
    }
    // Tested only after the scan, so a line break inside a text of exactly this width still cuts
    // it.
    if (text.size() == width) return {cleaned(text), std::string_view::npos};
    if (lastBreak != std::string_view::npos) return {cleaned(text.substr(0, lastBreak)), lastBreak + 1};
    if (lastComma != std::string_view::npos) return {cleaned(text.substr(0, lastComma + 1)), lastComma + 1};
    return {cleaned(text.substr(0, width)), width};
}

// The width pads the whole part only: 5 with width 2 and 2 decimals gives " 0.05".
std::string formatImplied(std::uint32_t value, int width, int decimals) {
    if (decimals <= 0) return std::to_string(value);
    std::uint32_t scale = 1;
    // Ten to the ninth is the largest power of ten that fits in 32 bits.
    decimals = std::min(decimals, 9);
    for (int i = 0; i < decimals; ++i) scale *= 10;
    std::string whole = std::to_string(value / scale), part = std::to_string(value % scale);
    if (static_cast<int>(whole.size()) < width) whole.insert(0, static_cast<std::size_t>(width) - whole.size(), ' ');
    if (static_cast<int>(part.size()) < decimals) part.insert(0, static_cast<std::size_t>(decimals) - part.size(), '0');
    return whole + "." + part;
}

std::string formatDate(int month, int day, int year, int dateOrder) {
    char m[8], d[8], y[8];
    std::snprintf(m, sizeof m, "%02d", month % 100);
    std::snprintf(d, sizeof d, "%02d", day % 100);
    if (year >= 1900 && year <= 1999)
        std::snprintf(y, sizeof y, "%02d", year - 1900);
    else
        std::snprintf(y, sizeof y, "%04d", year % 10000);
    static constexpr std::uint32_t kLayouts[] = {0x1000, 0x2000, 0x3000, 0x4000};
    DateText out;
    // A date order outside 0 to 3 falls back to the first layout.
    ComposeDate(m, d, y, kLayouts[dateOrder >= 0 && dateOrder < 4 ? dateOrder : 0], out);
    return std::string(out.view());
}

}  // namespace kz::listing
