#include "run/word_wrap.h"

#include <algorithm>

#include "document/measure.h"
#include "run/page_record.h"

namespace kz::run {

namespace {

constexpr std::uint32_t kWrapAlignCentre = 2;
constexpr std::uint32_t kWrapAlignRight = 3;

std::uint32_t wrapAlignment(std::uint32_t picture) { return (picture >> 8) & 0x0F; }

}  // namespace

WrapHost& noWrapHost() {
    static WrapHost none;
    return none;
}

// The characters of one line, each with its formatting and where it was
// read.
struct WordWrap::Line {
    int count = 0;
    WrapChar cells[kMaxWrappedChars];
    bool blankMark[kMaxWrappedChars] = {};  // the one blank of an empty line
    std::int32_t from[kMaxWrappedChars] = {};
    void add(const WrapChar& c, std::int32_t position, bool mark = false) {
        if (count >= kMaxWrappedChars) return;
        cells[count] = c;
        blankMark[count] = mark;
        from[count] = position;
        ++count;
    }
};

bool WordWrap::measures(const WrapField& field) const {
    return (field.widthFlags & (kWidthInInches | kWidthInMillimetres)) && field.fixedWidth > 0 &&
           measure_->hasCharWidth() && measure_->hasWidthToUnits();
}

int WordWrap::WrapNextLine(WrapField& field, WrapTextSource& text, char* out, std::size_t capacity, bool continuation,
                           int* pushed) const {
    if (pushed) *pushed = 0;
    if (field.state & kWrapFinished) return 0;

    const bool measured = measures(field);
    long long left = 0;
    int maxCount = kMaxWrappedChars - 1;
    if (measured) {
        const std::uint32_t hundredths =
            (field.widthFlags & kWidthInInches)
                ? field.fixedWidth
                : doc::convertHorzMeasure(static_cast<std::uint16_t>(std::min<std::uint32_t>(field.fixedWidth, 65535)),
                                          1, 2, 10, false);
        left = measure_->widthToUnits(static_cast<int>(hundredths));
    } else {
        // A line holds the field's width in characters: width - 1 fill it,
        // and the character that ends a word (or the line) may be the last.
        const int width = static_cast<int>(std::clamp<std::uint32_t>(field.width, 1, kMaxWrappedChars));
        maxCount = width - 1;
    }

    const bool keepsBlanks = field.tableText;
    auto isLineBreak = [&](unsigned char c) {
        return c == '\n' || c == '\r' || (c == ';' && settings_.semicolonBreaksLine && !field.memo);
    };
    auto isBlank = [&](unsigned char c) { return c == ' ' || (!keepsBlanks && c == settings_.keptBlank); };

    // Leading blanks of a line that continues a wrapped one do not print.
    const bool continuesWrapped = (field.state & kWrapContinues) && !(field.state & kWrapEndedAtBreak);
    Line line;
    int breakAt = -1;  // the characters from here on go to the next line when it breaks
    bool seenNonSpace = false;
    std::int32_t pos = field.position;

    auto finish = [&](std::uint8_t bits) {
        field.state = static_cast<std::uint8_t>((field.state & ~(kWrapEndedAtBreak)) | bits);
        field.position = pos;
        return ComposeWrappedLine(field, line, out, capacity, continuation);
    };
    // A line break read after c: a CR LF pair is one.
    auto consumeLineBreak = [&](unsigned char c) {
        WrapChar next;
        if (c == '\r' && text.charAt(pos, next) && next.c == '\n') ++pos;
    };

    for (;;) {
        WrapChar wc;
        if (!text.charAt(pos, wc)) {
            if (text.failed()) return -1;
            const int n = finish(kWrapContinues | kWrapFinished);
            if (pushed) *pushed = host_->textEnded(field);
            return n;
        }
        ++pos;
        if (isLineBreak(wc.c)) {
            consumeLineBreak(wc.c);
            if (line.count == 0) {
                // An empty line still takes a line: one blank that is not
                // trimmed away.
                WrapChar blank = wc;
                blank.c = GetBlankChar(field.lineDrawFont, settings_.keptBlank);
                line.add(blank, pos - 1, true);
            }
            return finish(kWrapContinues | kWrapEndedAtBreak);
        }
        if (isBlank(wc.c)) wc.c = ' ';
        if (wc.c == ' ' && line.count == 0 && continuesWrapped) continue;

        const int w = measured ? measure_->charWidth(wc.c, wc.font, static_cast<int>(wc.style), wc.size) : 0;
        const bool full = line.count >= maxCount || (measured && w > left);
        if (full) {
            if (wc.c == ' ' && line.count > 0) return finish(kWrapContinues);
            // The first character of a line always goes in, however wide.
            const bool fits = line.count == 0 || !(measured && w > left);
            WrapChar next;
            const bool endsWord = !text.charAt(pos, next) || isBlank(next.c) || isLineBreak(next.c);
            const unsigned char prev = line.count ? line.cells[line.count - 1].c : ' ';
            const bool hyphenBreak = wc.c == '-' && prev != ' ' && prev != '(';
            if (fits && (endsWord || hyphenBreak || breakAt < 0)) {
                line.add(wc, pos - 1);
                if (!text.failed() && text.charAt(pos, next) && isLineBreak(next.c)) {
                    ++pos;
                    consumeLineBreak(next.c);
                    return finish(kWrapContinues | kWrapEndedAtBreak);
                }
                return finish(kWrapContinues);
            }
            if (breakAt >= 0) {
                // The word that does not fit goes to the next line.
                pos = breakAt < line.count ? line.from[breakAt] : pos - 1;
                line.count = breakAt;
                return finish(kWrapContinues);
            }
            --pos;  // a word wider than the line is cut before this character
            return finish(kWrapContinues);
        }

        const unsigned char prev = line.count ? line.cells[line.count - 1].c : ' ';
        const bool breakPoint = wc.c == ' ' || (wc.c == '-' && line.count > 0 && prev != ' ' && prev != '(');
        line.add(wc, pos - 1);
        if (breakPoint && seenNonSpace) breakAt = line.count;
        if (wc.c != ' ') seenNonSpace = true;
        left -= w;
    }
}

int WordWrap::ComposeWrappedLine(const WrapField& field, const Line& line, char* out, std::size_t capacity,
                                 bool continuation) const {
    int count = line.count;
    while (count > 0 && line.cells[count - 1].c == ' ' && !line.blankMark[count - 1]) --count;
    if (count == 0) return 0;

    const std::uint32_t align = wrapAlignment(field.picture);
    // Room kept for the record that closes the alignment run.
    std::size_t closing = 0;
    if (align == kWrapAlignCentre && !continuation) closing = 2;
    if (align == kWrapAlignRight) closing = 4;
    const std::size_t cap = std::min(capacity, kMaxWrappedLineBytes);
    if (cap < closing) return 0;

    LineWriter w(out, cap - closing);
    if (align != kWrapAlignRight) w.position(field.left);
    if (align == kWrapAlignCentre && !continuation) w.centreIn(field.centreWidth);
    if (align == kWrapAlignRight) w.rightAligned();
    w.colour(field.colour.red, field.colour.green, field.colour.blue);
    bool first = true;
    WrapChar last;
    for (int i = 0; i < count; ++i) {
        const WrapChar& c = line.cells[i];
        if (first || c.font != last.font || c.style != last.style || c.size != last.size) {
            if (!w.font(c.font, static_cast<int>(c.style), c.size)) break;
            first = false;
            last = c;
        }
        // The blank of an empty line prints as a blank.
        if (!w.character(line.blankMark[i] ? ' ' : c.c)) break;
    }
    LineWriter end(out, cap, w.size());
    if (align == kWrapAlignCentre && !continuation) end.centreInEnd();
    if (align == kWrapAlignRight) end.rightEnd(field.right);
    return static_cast<int>(end.size());
}

}  // namespace kz::run
