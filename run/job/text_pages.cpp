/*
 * Prints a list of strings as pages of text. Each string becomes one output line: it is written
 * into a reused buffer and passed on as a single cell between openLine and closeLine. The space
 * left on the page decides when the page is ended and a new one started. The index textFaceNumber
 * returns can serve as the font argument of PrintTextLines.
 */
#include "run/job/text_pages.h"

#include <array>
#include <cstdio>
#include <cstring>

#include "run/page_record.h"
#include "run/pass/run_strings.h"

namespace kz::run {

namespace {

constexpr int kLineHeight = 120;    // 1/720 inch: six lines an inch
constexpr int kBottomMargin = 360;  // half an inch
constexpr int kTopMargin = 360;
constexpr int kPointSize = 100;                 // tenths of a point
constexpr unsigned kStrNoMemoryForPrint = 626;  // "Insufficient memory for print/preview"

}  // namespace

// Appending may reallocate the vector, so pointers and references into faces must not be kept
// across this call.
int textFaceNumber(std::vector<KzFontFace>& faces) {
    for (std::size_t i = 0; i < faces.size(); ++i)
        if (std::strcmp(faces[i].face, "Courier New") == 0) return static_cast<int>(i);
    KzFontFace f{};
    std::snprintf(f.face, sizeof f.face, "%s", "Courier New");
    f.flags = 1;
    faces.push_back(f);
    return static_cast<int>(faces.size() - 1);
}

int PrintTextLines(const std::vector<std::string>& lines, PageOutput& out, int font, RunHost& host) {
    const OrdinalSet has = out.ordinals();
    // Without the line calls nothing can be output: the lines are dropped.
    if (!has.has(Ordinal::OpenLine) || !has.has(Ordinal::CloseLine) || !has.has(Ordinal::SpaceLeft) ||
        !has.has(Ordinal::StartPage))
        return kRunning;
    const auto failed = [&host]() {
        host.message(kStrNoMemoryForPrint, "Insufficient memory for print/preview");
        return kFailed;
    };
    // The first page starts before the loop, so an empty list still gives one page, started and
    // ended.
    if (!out.startPage(kTopMargin, true)) return failed();
    std::array<char, 1024> buffer{};
    for (const std::string& line : lines) {
        if (const int state = host.checkCancel(); state != kRunning) return state;
        // A line needs 120 units: with exactly 120 left it still goes on this page, with 119 it
        // opens the next.
        if (out.spaceLeft(kBottomMargin) < kLineHeight) {
            if (out.endPage(true) < 0) return host.cancelRequested() ? kCancelled : kFailed;
            if (!out.startPage(kTopMargin, true)) return failed();
        }
        LineWriter w(buffer.data(), buffer.size());
        w.font(font, 0, kPointSize);
        w.text(line);
        if (!out.openLine(kLineHeight, true)) return failed();
        if (!out.copyCell(LineData(buffer.data(), w.size()))) return failed();
        if (!out.closeLine(0, true)) return failed();
    }
    if (out.endPage(true) < 0) return host.cancelRequested() ? kCancelled : kFailed;
    return kRunning;
}

}  // namespace kz::run
