#include "pivot/text_width.h"

#include <array>
#include <cmath>

namespace kz::pivot {

namespace {

// The font's advance widths of the printable ASCII characters (space to
// '~'), in its design units of 2048 to the em.
constexpr std::array<int, 95> kAdvance = {
    463,  667,  821,  1020, 1038, 1464, 1397, 452,  621,  621,  1020, 1020, 511,  627, 517, 791,  // space to /
    1038, 1038, 1038, 1038, 1038, 1038, 1038, 1038, 1038, 1038,                                   // 0 to 9
    548,  548,  1020, 1020, 1020, 949,  1831,                                                     // : to @
    1185, 1114, 1092, 1260, 1000, 941,  1292, 1276, 516,  653,  1064, 861,  1751,                 // A to M
    1322, 1356, 1058, 1378, 1112, 941,  998,  1314, 1162, 1822, 1063, 998,  959,                  // N to Z
    628,  791,  628,  1020, 1020, 596,                                                            // [ to `
    981,  1076, 866,  1076, 1019, 625,  964,  1076, 470,  490,  931,  470,  1636,                 // a to m
    1076, 1080, 1076, 1076, 714,  801,  686,  1076, 925,  1464, 887,  927,  809,                  // n to z
    644,  943,  644,  1020,                                                                       // { to ~
};
constexpr double kUnitsPerEm = 2048;
constexpr double kPixelsPerEm = 11.0 * 96.0 / 72.0;  // 11 points at 96 dots an inch
// The bold face is at most this much wider, character by character.
constexpr double kBoldFactor = 1.08;
// A character outside ASCII (an accented letter, a sign): as wide as the
// widest letters.
constexpr int kOtherUnits = 1831;
// The digit width a column's width counts, and the cell's margins and
// grid line around its text.
constexpr double kDigitPixels = 7;
constexpr double kCellPadding = 7;

}  // namespace

int textPixels(std::string_view utf8, bool bold) {
    int pixels = 0;
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        if ((c & 0xC0) == 0x80) continue;  // the rest of a character already counted
        const int units = c >= 32 && c <= 126 ? kAdvance[c - 32] : kOtherUnits;
        pixels += static_cast<int>(std::ceil(units * (bold ? kBoldFactor : 1.0) * kPixelsPerEm / kUnitsPerEm));
    }
    return pixels;
}

double columnWidthFor(int pixels) {
    // Stored in 256ths of a digit width, rounded up.
    return std::ceil((pixels + kCellPadding) / kDigitPixels * 256.0) / 256.0;
}

}  // namespace kz::pivot
