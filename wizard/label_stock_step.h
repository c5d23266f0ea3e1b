#pragma once
// The label stock step's model: the stocks of the designer's own label
// file (read with the designer's parser, so that every stock offered is
// one the designer applies), the measurements shown for a stock, and the
// user-defined size boxes with their limits and spin steps.
#include <string>
#include <vector>

#include "document/label_stocks.h"

namespace kz::wiz {

inline constexpr int kMaxStockEntries = 198;

// The stocks of the file in file order; nothing when it cannot be read
// (then opened tells false).
std::vector<doc::LabelStock> ReadWizardStocks(const std::string& file, bool* opened);

// What the step shows for a stock.
struct StockDisplay {
    std::string frameCaption;
    std::string labelType;  // the description's first word
    std::string height, width, across, down, topMargin, gap;
};
StockDisplay DescribeStock(const doc::LabelStock& stock, const std::string& decimalSeparator);
// "User-defined": the defaults 2, 3.5 and 2.
StockDisplay UserDefinedDisplay(const std::string& decimalSeparator);

// The range checks of the three boxes: the corrected text, or the text
// itself when it is within the limits.
std::string CheckHeight(const std::string& text, const std::string& decimalSeparator);
std::string CheckWidth(const std::string& text, const std::string& decimalSeparator);
std::string CheckAcross(const std::string& text);

// The spin buttons: the box's next text (the range check still applies).
std::string SpinHeight(const std::string& text, bool up, const std::string& decimalSeparator);
std::string SpinWidth(const std::string& text, bool up, const std::string& decimalSeparator);
std::string SpinAcross(const std::string& text, bool up);

}  // namespace kz::wiz
