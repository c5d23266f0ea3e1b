#pragma once
// The Windows paper codes a report names its paper by, with their sizes in
// tenths of a millimetre (portrait), and the code of a size.
#include <optional>

namespace kz::printers {

struct PaperSize {
    int code = 0;
    int widthTenthsMm = 0, lengthTenthsMm = 0;
};

// The size of a known paper code; nothing for 0 or an unknown code.
std::optional<PaperSize> paperOfCode(int code);

// The code of a paper of this size either way round (within a millimetre);
// 0 when no known paper has it.
int paperCodeOfSize(int widthTenthsMm, int lengthTenthsMm);

}  // namespace kz::printers
