#pragma once
// Composed line data read as the page-style exports write it: spans of
// text, each anchored where the page records put it (a left edge, the right
// edge of right-aligned text, the centre of centred text, or a box whose
// middle centres it), and each a run of pieces in one font, style, size and
// colour.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kz::exportw {

struct TextPiece {
    int font = 0;
    std::uint32_t style = 0;   // fonts::kStyle... bits
    int size = 120;            // tenths of a point
    std::uint32_t colour = 0;  // 0x00BBGGRR
    int lower = 0;             // 1/720 inch
    std::string text;          // Windows-1252, 27 undoubled
};

enum class SpanAlign { Left, Right, Centre, CentreIn };

struct LineSpan {
    SpanAlign align = SpanAlign::Left;
    // Left: the left edge, -1 where the text follows what came before;
    // Right: the right edge; Centre: the centre; CentreIn: the box's left.
    // Layout pixels, 96 per inch.
    int x = -1;
    int width = 0;  // CentreIn: the box's width
    std::vector<TextPiece> pieces;

    std::string text() const;
};

// The spans of a line; false when the data does not read (spans up to the
// fault are kept). Text before any font record is in defaultFont at 12 points.
bool splitLineSpans(std::string_view data, int defaultFont, std::vector<LineSpan>& spans);

}  // namespace kz::exportw
