#include "platform/printers/paper_sizes.h"

#include <algorithm>
#include <cstdlib>

namespace kz::printers {

namespace {

constexpr PaperSize kPapers[] = {
    {1, 2159, 2794},   // Letter
    {3, 2794, 4318},   // Tabloid
    {4, 4318, 2794},   // Ledger (landscape by its own definition)
    {5, 2159, 3556},   // Legal
    {7, 1842, 2667},   // Executive
    {8, 2970, 4200},   // A3
    {9, 2100, 2970},   // A4
    {11, 1480, 2100},  // A5
    {12, 2500, 3530},  // B4 (ISO)
    {13, 2570, 3640},  // B4 (JIS)
    {14, 1820, 2570},  // B5 (JIS)
};

}  // namespace

std::optional<PaperSize> paperOfCode(int code) {
    for (const PaperSize& p : kPapers)
        if (p.code == code) return p;
    return std::nullopt;
}

int paperCodeOfSize(int widthTenthsMm, int lengthTenthsMm) {
    const int shorter = std::min(widthTenthsMm, lengthTenthsMm), longer = std::max(widthTenthsMm, lengthTenthsMm);
    for (const PaperSize& p : kPapers) {
        if (p.code == 4) continue;  // Ledger is Tabloid turned
        if (std::abs(std::min(p.widthTenthsMm, p.lengthTenthsMm) - shorter) <= 10 &&
            std::abs(std::max(p.widthTenthsMm, p.lengthTenthsMm) - longer) <= 10)
            return p.code;
    }
    return 0;
}

}  // namespace kz::printers
