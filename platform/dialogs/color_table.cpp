/*
 * Holds the fixed colour list and finds a colour's place in it by exact value.
 */
#include "platform/dialogs/color_table.h"

namespace kz {

const ColorEntry kColorTable[16] = {
    {270, 0x000000}, {271, 0x000080}, {272, 0x008000}, {273, 0x008080}, {274, 0x800000}, {275, 0x800080},
    {276, 0x808000}, {277, 0x808080}, {278, 0xC0C0C0}, {279, 0x0000FF}, {280, 0x00FF00}, {281, 0x00FFFF},
    {282, 0xFF0000}, {283, 0xFF00FF}, {284, 0xFFFF00}, {285, 0xFFFFFF},
};

// Black also has index 0, so a colour outside the table is indistinguishable from black.
int colorIndexOf(std::uint32_t rgb) {
    for (int i = 0; i < 16; ++i)
        if (kColorTable[i].rgb == rgb) return i;
    return 0;
}

}  // namespace kz
