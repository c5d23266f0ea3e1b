#pragma once
// Conversions between the layout grid (characters across, lines down), the
// stored measures (hundredths of an inch or tenths of a millimetre) and the
// standard page sizes. Intermediates are 64-bit and results are clamped to
// 16 bits, so large values never wrap.
#include <cstdint>

namespace kz::doc {

// Horizontal unit codes: 0 characters at the pitch, 1 hundredths of an inch,
// 2 tenths of a millimetre, 3..6 letter, legal, executive, A4 page width.
std::uint16_t convertHorzMeasure(std::uint16_t value, int target, int source, int pitch, bool landscape);
// Vertical unit codes: 0 hundredths, 1 lines (six per inch), 2 tenths of a
// millimetre, 3..6 page heights, 10 1/720 inch.
std::uint16_t convertVertMeasure(std::uint16_t value, int target, int source, bool landscape);

// Page size of code 3..6 (letter, legal, executive, A4), portrait unless landscape.
struct PageSize {
    int width;
    int height;
};
PageSize pageSizeHundredths(int code, bool landscape);
PageSize pageSizeTenthsMm(int code, bool landscape);

}  // namespace kz::doc
