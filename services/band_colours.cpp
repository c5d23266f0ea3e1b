/*
 * Maps a band code to a fixed colour with red in the lowest byte, so rgb(255, 176, 176) gives
 * 0x00B0B0FF. Codes 22 to 27 share one colour and 72 to 77 another; an unlisted code gives
 * nullopt.
 */
#include "services/band_colours.h"

namespace kz {

std::optional<std::uint32_t> bandColour(int code) {
    const auto rgb = [](std::uint32_t r, std::uint32_t g, std::uint32_t b) { return r | g << 8 | b << 16; };
    if (code == 5) return rgb(255, 176, 176);
    if (code == 10) return rgb(208, 128, 128);
    if (code == 20) return rgb(255, 176, 128);
    if (code == 21) return rgb(208, 208, 0);
    if (code >= 22 && code <= 27) return rgb(255, 255, 0);
    if (code == 60) return rgb(224, 240, 208);
    if (code == 70) return rgb(128, 160, 128);
    if (code == 71) return rgb(128, 208, 128);
    if (code >= 72 && code <= 77) return rgb(208, 255, 208);
    if (code == 110) return rgb(255, 208, 255);
    if (code == 120) return rgb(208, 208, 255);
    return std::nullopt;
}

}  // namespace kz
