#pragma once
// The band colours of reset levels, which the Total dialog's Reset list
// and the Total Fields list's definition show when the preference
// "Colored Totals/Groupings" is on: one set for running totals, one for
// totals computed before the run.
#include <cstdint>

namespace kz::fields {

// A colour value as the colour table keeps it (0x00BBGGRR).
constexpr std::uint32_t rgbValue(std::uint32_t r, std::uint32_t g, std::uint32_t b) { return r | g << 8 | b << 16; }

// The colour of a reset level (255 grand, 254 page, 0 to 7 the groups).
constexpr std::uint32_t resetLevelColour(int level, bool preprocessed) {
    if (level == 255) return preprocessed ? rgbValue(255, 176, 176) : rgbValue(255, 208, 255);
    if (level == 254) return rgbValue(208, 208, 255);
    if (level == 0) return preprocessed ? rgbValue(255, 176, 128) : rgbValue(128, 160, 128);
    if (level == 1) return preprocessed ? rgbValue(208, 208, 0) : rgbValue(128, 208, 128);
    return preprocessed ? rgbValue(255, 255, 0) : rgbValue(208, 255, 208);
}

}  // namespace kz::fields
