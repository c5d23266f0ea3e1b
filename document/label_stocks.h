#pragma once
// Label stocks: the sizes of the common label sheets and forms, kept in the
// label definitions file (kzlabels.ini, section Labels, one key a stock),
// read into LabelStock records, described for the record-layout list, and
// applied to a report: margins, record width and height, records across,
// and for letter and A4 sheets the printer's matching paper.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/printers/paper_sizes.h"

namespace kz {
class CKzDoc;
}

namespace kz::doc {

enum class LabelKind : std::uint8_t { User = 0, Letter = 1, A4 = 2, PinFeed = 3, Mini = 4 };

// One stock. Measures are tenths of a millimetre for A4 stocks, else
// hundredths of an inch, until ConvertLabelMeasures puts them in the
// report's unit.
struct LabelStock {
    std::string name;         // the key, at most 15 characters
    std::string description;  // at most 25 characters
    LabelKind kind = LabelKind::User;
    std::uint16_t height = 0, width = 0;
    std::uint16_t across = 1, down = 1;
    std::uint16_t topMargin = 0, sideMargin = 0;  // pin-feed forms: sideMargin is the form's width
    std::uint16_t recordWidth = 0, recordHeight = 0;
};

// Reads a stock from its value: "description, kind, height, width,
// across, down, top margin, side margin, record width, record height".
// Nothing when a comma is missing, the kind is not one of U, L, A, P, M,
// or an item is not a number.
std::optional<LabelStock> parseLabelStock(std::string_view name, std::string_view value);

// The label definitions file: the bare name "kzlabels.ini" (in the profile
// folder) until the program sets the settings search's answer
// (GetLabelsIniPath) at start-up.
const std::string& labelsFilePath();
void setLabelsFilePath(std::string path);
// ReadLabelStock: the stock of that key of the file; nothing when the key
// is missing or its value is not a valid stock.
std::optional<LabelStock> ReadLabelStock(std::string_view name, const std::string& file = labelsFilePath());
// Every valid stock of the file, in file order (the record layout's list).
std::vector<LabelStock> ReadLabelStocks(const std::string& file = labelsFilePath());

// DescribeLabelStock: the list line, "Address (Letter, 3 across, 10 down,
// 2.63 x 1.00 In)"; A4 measures read as centimetres.
std::string DescribeLabelStock(const LabelStock& stock);

// ConvertLabelMeasures: the six measures from the stock's unit into the
// report's (hundredths of an inch for an inch report, else tenths of a
// millimetre).
void ConvertLabelMeasures(LabelStock& stock, bool reportInInches, int pitch);

// SelectPaperBySize: the first of the printer's papers within 0.3 mm of
// the size (tenths of a millimetre) becomes the report's page; false and
// nothing changed when none is.
bool SelectPaperBySize(CKzDoc& doc, int heightTenthsMm, int widthTenthsMm,
                       const std::vector<printers::PaperSize>& printerPapers);

// SetRecordsAcross: records across the page, down each column first or
// across each row first; IsLabelOrderDown reads it back.
void SetRecordsAcross(CKzDoc& doc, bool orderDown, int across);
bool IsLabelOrderDown(const CKzDoc& doc);

// ApplyLabelStock: an empty name clears the report's stock (false); else
// the stock is read from the file and applied (false when it cannot be
// read). Letter and A4 stocks take the printer's matching paper when
// printerPapers offers one; other stocks keep the report's paper.
bool ApplyLabelStock(CKzDoc& doc, std::string_view name, bool orderDown,
                     const std::vector<printers::PaperSize>& printerPapers = {},
                     const std::string& file = labelsFilePath());
// The same with a stock already read.
void ApplyLabelStock(CKzDoc& doc, LabelStock stock, bool orderDown,
                     const std::vector<printers::PaperSize>& printerPapers = {});

}  // namespace kz::doc
