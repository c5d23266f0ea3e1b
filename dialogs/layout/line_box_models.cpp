/*
 * Translates between a line or box record and the list positions shown in the dialogs.
 * lineBoxChoiceOf() reads a record into a choice, bringing values the lists lack to an offered
 * one, and the two apply functions write a choice back into the selected records. Both directions
 * share the packed pen byte, which penByte() builds and penWidthOf() and penStyleOf() take apart.
 */
#include "dialogs/layout/line_box_models.h"

#include <algorithm>

namespace kz::layout {

namespace {

// These two bits have the same value but belong to different fields: the first is tested in
// borders, the second in flags.
constexpr std::uint8_t kVerticalLine = 0x40;
constexpr std::uint32_t kLineKindFlag = 0x40;

int positionOf(const auto& list, int value, int absent) {
    const auto at = std::find(list.begin(), list.end(), value);
    return at == list.end() ? absent : static_cast<int>(at - list.begin());
}

// Takes a list position, not a width: item 3 with style 2 gives 6 | (2 << 4) = 0x26. The widest
// pen, 8, still fits the low four bits.
std::uint8_t penByte(int widthItem, int style) {
    const int width = kPenWidths[static_cast<std::size_t>(std::clamp(widthItem, 0, 4))];
    return static_cast<std::uint8_t>(width | (std::clamp(style, 0, kPenStyles - 1) << 4));
}

std::uint8_t colourByte(int index) { return static_cast<std::uint8_t>(std::clamp(index, 0, 15)); }

}  // namespace

// A stored width of 0 counts as 1, so a pen is at least one pixel thick.
int penWidthOf(const doc::BoxObject& b) { return std::max(b.thickStyle & 0x0F, 1); }

int penStyleOf(const doc::BoxObject& b) { return std::min((b.thickStyle >> 4) & 0x0F, kPenStyles - 1); }

bool isHorizontalLine(const doc::BoxObject& b) {
    const bool line = (b.flags & kLineKindFlag) != 0 || (b.borders & 0x80) != 0;
    return line && (b.borders & kVerticalLine) == 0;
}

LineBoxChoice lineBoxChoiceOf(const doc::BoxObject& b) {
    LineBoxChoice c;
    // A width the list lacks shows as the nearest thinner one.
    const int width = penWidthOf(b);
    // The widths ascend, so the last one that is not above the record's wins: 5 ends on item 2,
    // which is 4 pixels. penWidthOf() returns at least 1, so item 0 matches in any case.
    c.width = 0;
    for (std::size_t i = 0; i < kPenWidths.size(); ++i)
        if (kPenWidths[i] <= width) c.width = static_cast<int>(i);
    c.style = penStyleOf(b);
    c.colour = std::min<int>(b.borderColor, 15);
    c.pattern = positionOf(kFillPatterns, b.shading, 0);
    c.fill = std::min<int>(b.shadeFg, 15);
    c.background = b.shadeBg > 15 ? kNoColour : b.shadeBg;
    c.borders = static_cast<std::uint8_t>(b.borders & 0x0F);
    return c;
}

void applyLineChoice(std::vector<doc::BoxObject*> lines, const LineBoxChoice& c) {
    bool first = true;
    for (doc::BoxObject* b : lines) {
        // The record's own style has to be read before the next line overwrites the byte that
        // holds it.
        const int style = first ? c.style : penStyleOf(*b);
        b->thickStyle = penByte(c.width, style);
        b->borderColor = colourByte(c.colour);
        // The height is taken from the pen byte written above, so this must stay after that
        // assignment.
        if (isHorizontalLine(*b)) b->height = penWidthOf(*b);
        first = false;
    }
}

void applyBoxChoice(std::vector<doc::BoxObject*> boxes, const LineBoxChoice& c) {
    bool first = true;
    for (doc::BoxObject* b : boxes) {
        b->thickStyle = penByte(c.width, first ? c.style : penStyleOf(*b));
        b->borderColor = colourByte(c.colour);
        b->shading = kFillPatterns[static_cast<std::size_t>(std::clamp(c.pattern, 0, 12))];
        b->shadeFg = colourByte(c.fill);
        b->shadeBg = c.background == kNoColour ? kNoColour : colourByte(c.background);
        // Only the low four bits are replaced. The high ones include those isHorizontalLine()
        // tests, so they stay: 0x9F with a choice of 5 becomes 0x95.
        if (first) b->borders = static_cast<std::uint8_t>((b->borders & ~0x0F) | (c.borders & 0x0F));
        first = false;
    }
}

}  // namespace kz::layout
