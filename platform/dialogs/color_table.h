#pragma once
// The 16 named colours the design dialogs offer.
#include <cstdint>

namespace kz {

// The colour table: string id of the colour's name and its value
// (0x00BBGGRR).
struct ColorEntry {
    std::uint16_t textId;
    std::uint32_t rgb;
};
extern const ColorEntry kColorTable[16];
// The index of a colour value in the table; 0 when absent.
int colorIndexOf(std::uint32_t rgb);

}  // namespace kz
