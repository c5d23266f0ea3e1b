#pragma once
// Where the designer puts and how wide it makes what a script places, so
// that the wizard can write each item's left edge from the edge it should
// share with the others of its column. The designer keeps a field's left
// edge in tenths of an inch and a text's in hundredths, both as layout
// pixels at the screen's resolution; a field is as wide as its characters
// on the column grid (a column is a whole number of pixels), a text as its
// characters at the report's pitch, rounded up to a tenth of an inch.
#include <cstddef>
#include <string>

namespace kz::wiz {

class ItemGeometry {
public:
    ItemGeometry(int pixelsPerInch, int charsPerInch);

    int fieldLeft(int tenths) const;
    int fieldWidth(int columns) const;
    int textLeft(int hundredths) const;
    int textWidth(std::size_t characters) const;
    int inches(double value) const;  // pixels of a length in inches

    // The largest position in tenths whose field starts at or before the
    // pixel, and the same in hundredths for a text; never below 0.
    int tenthsAtOrBefore(int pixel) const;
    int hundredthsAtOrBefore(int pixel) const;
    // The position whose field (tenths) or text (hundredths) starts nearest
    // the pixel.
    int nearestTenths(int pixel) const;
    int nearestHundredths(int pixel) const;

private:
    int ppi_;
    int cpi_;
};

// A position of a script line: tenths ("3.4") or hundredths ("3.45").
std::string tenthsText(int tenths);
std::string hundredthsText(int hundredths);

}  // namespace kz::wiz
