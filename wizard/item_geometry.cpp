/*
 * Converts between script positions and layout pixels in integer arithmetic, rounding as the
 * designer's layout does. The searches from pixel to position call the forward conversions, so
 * both directions agree on the rounding.
 */
#include "wizard/item_geometry.h"

#include <algorithm>
#include <cmath>

namespace kz::wiz {

ItemGeometry::ItemGeometry(int pixelsPerInch, int charsPerInch)
    : ppi_(pixelsPerInch > 0 ? pixelsPerInch : 96), cpi_(charsPerInch > 0 ? charsPerInch : 10) {}

int ItemGeometry::fieldLeft(int tenths) const { return (tenths * ppi_ + 5) / 10; }

// The column is rounded up to whole pixels before multiplying: at 96 pixels and 10 characters to
// the inch it is 10 pixels, so 5 columns take 50, not 48.
int ItemGeometry::fieldWidth(int columns) const { return columns * ((ppi_ + cpi_ - 1) / cpi_); }

int ItemGeometry::textLeft(int hundredths) const { return (hundredths * ppi_ + 50) / 100; }

int ItemGeometry::textWidth(std::size_t characters) const {
    const auto tenths =
        static_cast<int>((characters * 10 + static_cast<std::size_t>(cpi_) - 1) / static_cast<std::size_t>(cpi_));
    return (std::max(tenths, 1) * 10 * ppi_ + 50) / 100;
}

int ItemGeometry::inches(double value) const { return static_cast<int>(std::lround(value * ppi_)); }

int ItemGeometry::tenthsAtOrBefore(int pixel) const {
    // The guess is one too high on purpose, because rounding can start a field before its exact
    // place: at 96 to the inch pixel 326 divides to 33, yet tenth 34 starts there. The loop then
    // steps back as needed, stopping at 0.
    int t = std::max(pixel, 0) * 10 / ppi_ + 1;
    while (t > 0 && fieldLeft(t) > pixel) --t;
    return t;
}

int ItemGeometry::hundredthsAtOrBefore(int pixel) const {
    int h = std::max(pixel, 0) * 100 / ppi_ + 1;
    while (h > 0 && textLeft(h) > pixel) --h;
    return h;
}

int ItemGeometry::nearestTenths(int pixel) const {
    const int below = tenthsAtOrBefore(pixel);
    // A tie goes to the lower position: pixel 331 lies 5 from both 326 and 336 and gives 34.
    return pixel - fieldLeft(below) <= fieldLeft(below + 1) - pixel ? below : below + 1;
}

int ItemGeometry::nearestHundredths(int pixel) const {
    const int below = hundredthsAtOrBefore(pixel);
    return pixel - textLeft(below) <= textLeft(below + 1) - pixel ? below : below + 1;
}

std::string tenthsText(int tenths) { return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10); }

std::string hundredthsText(int hundredths) {
    const int rest = hundredths % 100;
    return std::to_string(hundredths / 100) + "." + (rest < 10 ? "0" : "") + std::to_string(rest);
}

}  // namespace kz::wiz
