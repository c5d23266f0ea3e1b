#pragma once
// Small services of the report document: the band line at a position, the
// printer's papers, the name check of a total field.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace kz {

// The band line under a vertical position of the layout (screen pixels
// from its top): the first of the first 256 lines whose bottom minus height
// <= y <= bottom; when none, 0 when y lies above the bottom of line 0, else
// 255. Line is any record with the members height and bottom.
template <class Line>
int bandLineAtY(const std::vector<Line>& lines, std::int32_t y) {
    const std::size_t n = lines.size() < 256 ? lines.size() : 256;
    for (std::size_t i = 0; i < n; ++i)
        if (lines[i].bottom - lines[i].height <= y && y <= lines[i].bottom) return static_cast<int>(i);
    return !lines.empty() && y < lines[0].bottom ? 0 : 255;
}

// One paper of the report's printer: its number, name (at most 63
// characters) and size in tenths of a millimetre as the printer reports it.
struct PrinterPaper {
    std::uint16_t number = 0;
    std::string name;
    std::int32_t width = 0;
    std::int32_t length = 0;
};
inline constexpr std::size_t kMaxPrinterPapers = 68;

// The papers of the report's printer. The printing layer installs the
// source that asks the printer; until then the standard papers answer.
using PrinterPaperSource = std::function<std::vector<PrinterPaper>()>;
void setPrinterPaperSource(PrinterPaperSource source);
const std::vector<PrinterPaper>& standardPapers();
// The papers as the report's printer reports them (the standard papers
// without an installed source), as many as it reports.
std::vector<PrinterPaper> reportPrinterPapers();
// 1 and the paper's name, length and width when the printer knows the
// number (compared as 16-bit numbers); 0 when it does not, or when it
// reports no papers or more than 68. Any out pointer may be null.
int lookupPrinterPaper(int paperNumber, std::string* name, std::int32_t* length, std::int32_t* width);

// The name check of a new or edited total field: 0 when valid, else the
// message id: 659 "Field name required", 655 "Not a valid report field
// name" (a letter first, then letters, digits and '_', and no reserved
// word), 656 "Field name already used" (another field of the report, any
// case). editedName is the name of the entry being edited (empty for a new
// one): keeping it is valid.
unsigned validateTotalName(std::string_view name, std::string_view editedName,
                           const std::function<bool(std::string_view)>& isReservedWord,
                           const std::function<bool(std::string_view)>& nameInUse);

}  // namespace kz
