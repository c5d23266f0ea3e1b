/*
 * Converts both ways between an alignment byte and a button number.
 */
#include "dialogs/formats/graphic_alignment.h"

namespace kz::formats {

int justifyChoiceOf(std::uint8_t alignByte) {
    switch (alignByte) {
    case 0x10: return 0;
    case 0x20: return 1;
    case 0x30: return 2;
    default: return -1;
    }
}

std::uint8_t alignByteOf(int choice, std::uint8_t alignByte) {
    // Choice 1 gives (1 + 1) << 4 = 0x20; -1 returns the old byte.
    return choice >= 0 && choice <= 2 ? static_cast<std::uint8_t>((choice + 1) << 4) : alignByte;
}

}  // namespace kz::formats
