#pragma once
// The alignment byte of a graphic object (line, box, picture, embedded
// object): 0x10 left, 0x20 centre, 0x30 right, set through a small dialog
// of three buttons. A byte that holds none of them opens with no button
// checked, and OK without a choice leaves it alone.
#include <cstdint>

class QWidget;

namespace kz::formats {

// The button a byte checks: 0, 1, 2, or -1 for none.
int justifyChoiceOf(std::uint8_t alignByte);
// The byte of a choice; the byte itself when there is none.
std::uint8_t alignByteOf(int choice, std::uint8_t alignByte);

// The dialog over the owner; true after OK, the byte then holding the
// choice.
bool runGraphicAlignment(QWidget* owner, std::uint8_t& alignByte);

}  // namespace kz::formats
