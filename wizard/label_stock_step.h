#pragma once
// The label stock step's model: the stocks of the designer's own label
// file (read with the designer's parser, so that every stock offered is
// one the designer applies), the measurements shown for a stock, and the
// user-defined size boxes with their limits and spin steps.
#include <array>
#include <string>
#include <vector>

#include "document/label_stocks.h"

namespace kz::wiz {

inline constexpr int kMaxStockEntries = 198;

// A stock as the step offers it: the designer's record of it, which the
// report gets, and its measurements (fields 3 to 10: height, width,
// across, down, top margin, side margin, record width, record height) as
// the file writes them, which the step shows.
struct WizardStock {
    doc::LabelStock stock;
    std::array<double, 8> measures{};
};

// The stocks of the file in file order; nothing when it cannot be read
// (then opened tells false).
std::vector<WizardStock> ReadWizardStocks(const std::string& file, bool* opened);

// What the step shows for a stock.
struct StockDisplay {
    std::string frameCaption;
    std::string labelType;  // the description's first word
    std::string height, width, across, down, topMargin, gap;
};
StockDisplay DescribeStock(const WizardStock& stock, const std::string& decimalSeparator);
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
