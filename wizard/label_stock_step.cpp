#include "wizard/label_stock_step.h"

#include <algorithm>

#include "platform/files/file_ops.h"
#include "platform/profile/profile.h"
#include "wizard/wizard_numbers.h"

namespace kz::wiz {

namespace {

std::string firstWord(const std::string& t) {
    const auto b = t.find_first_not_of(' ');
    if (b == std::string::npos) return {};
    return t.substr(b, t.find(' ', b) - b);
}

// The number in a box in the user's format; a text that is none reads 0.
double boxNumber(const std::string& text, const std::string& sep) {
    return parseUserNumber(text, sep).value_or(leadingNumber(replaceFirst(text, sep.empty() ? ',' : sep[0], ".")));
}

}  // namespace

std::vector<WizardStock> ReadWizardStocks(const std::string& file, bool* opened) {
    const bool readable = files::canOpenForRead(file);
    if (opened) *opened = readable;
    if (!readable) return {};
    // The entries the designer's parser takes, each with its own texts.
    std::vector<WizardStock> stocks;
    for (const auto& [key, value] : profile::sectionEntries(file, "Labels")) {
        if (stocks.size() == static_cast<std::size_t>(kMaxStockEntries)) break;
        const auto stock = doc::parseLabelStock(key, value);
        if (!stock) continue;
        WizardStock w{*stock, {}};
        // Fields 3 to 10 follow the description and the unit mark.
        std::size_t at = 0;
        for (int field = 0; field < 10 && at <= value.size(); ++field) {
            const std::size_t comma = std::min(value.find(',', at), value.size());
            if (field >= 2)
                w.measures[static_cast<std::size_t>(field - 2)] = leadingNumber(value.substr(at, comma - at));
            at = comma + 1;
        }
        stocks.push_back(std::move(w));
    }
    return stocks;
}

StockDisplay DescribeStock(const WizardStock& entry, const std::string& sep) {
    const doc::LabelStock& stock = entry.stock;
    StockDisplay d;
    const bool metric = stock.kind == doc::LabelKind::A4;
    d.frameCaption = std::string("Avery Label Specification") +
                     (metric ? " (dimensions in centimeters)" : " (dimensions in inches)");
    d.labelType = firstWord(stock.description);
    // Millimetres are shown as centimetres; inches as they are.
    const double unit = metric ? 10.0 : 1.0;
    const auto& m = entry.measures;
    d.height = fixedText(m[0] / unit, 3, sep);
    d.width = fixedText(m[1] / unit, 3, sep);
    d.across = std::to_string(stock.across);
    d.down = std::to_string(stock.down);
    d.topMargin = fixedText(m[4] / unit, 2, sep);
    d.gap = fixedText(std::max(0.0, (m[6] - m[1]) / unit), 2, sep);
    return d;
}

StockDisplay UserDefinedDisplay(const std::string& sep) {
    StockDisplay d;
    d.frameCaption = "User-defined Label Dimensions";
    d.labelType = "User-defined";
    d.height = "2";
    d.width = userNumberText(3.5, sep);
    d.across = "2";
    return d;
}

std::string CheckHeight(const std::string& text, const std::string& sep) {
    const double v = boxNumber(text, sep);
    if (v < 0.125) return userNumberText(0.125, sep);
    if (v > 10) return "10";
    return text;
}

std::string CheckWidth(const std::string& text, const std::string& sep) {
    // Read as the box shows it, in the user's format: "0,75" is no 0 under
    // a comma.
    const double v = boxNumber(text, sep);
    if (v < 0.5) return userNumberText(0.5, sep);
    if (v > 7.5) return userNumberText(7.5, sep);
    return text;
}

std::string CheckAcross(const std::string& text) {
    const double v = leadingNumber(text);
    if (v < 1) return "1";
    if (v > 99) return "99";
    return text;
}

std::string SpinHeight(const std::string& text, bool up, const std::string& sep) {
    double v = boxNumber(text, sep) + (up ? 0.125 : -0.125);
    if (v < 0.125) v = 0.125;
    return userNumberText(v, sep);
}

std::string SpinWidth(const std::string& text, bool up, const std::string& sep) {
    double v = boxNumber(text, sep) + (up ? 0.125 : -0.125);
    if (v < 0.5) v = 0.5;
    return userNumberText(v, sep);
}

std::string SpinAcross(const std::string& text, bool up) {
    // Any number a box can hold; beyond the box's limit its range check
    // takes it back.
    const auto v = static_cast<long>(std::clamp(leadingNumber(text), -1e9, 1e9));
    if (!up && v <= 1) return text;
    return std::to_string(up ? v + 1 : v - 1);
}

}  // namespace kz::wiz
