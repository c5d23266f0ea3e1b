#pragma once
// One column of a worksheet export, as the host describes it.
#include <string>

namespace kz::exportw {

struct SheetColumn {
    std::string name;  // 8-bit ANSI
    char type = 'C';   // 'C', 'N', 'D', 'L', 'M', 'T'; 1 a date-time
    int width = 10;
    int decimals = 0;
    int formatCode = 0;
};

}  // namespace kz::exportw
