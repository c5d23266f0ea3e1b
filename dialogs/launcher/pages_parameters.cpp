// Page boxes and parameter rows.
#include "dialogs/launcher/pages_parameters.h"

#include <cctype>
#include <cmath>
#include <limits>

#include "dialogs/launcher/destination.h"

namespace kz::launcher {

std::optional<std::int32_t> leadingNumber(const std::string& text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    // A double takes a long run of digits without integer overflow, so a number that is too large
    // still reaches the range test below.
    double value = 0;
    bool digits = false;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) {
        value = value * 10 + (text[i++] - '0');
        digits = true;
    }
    if (i < text.size() && text[i] == '.') {
        double scale = 0.1;
        for (++i; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i, scale /= 10) {
            value += (text[i] - '0') * scale;
            digits = true;
        }
    }
    // A lone sign or point counts as no number, while ".5" does count and rounds to 1.
    if (!digits) return 0;
    // Rounding comes before the range test: 2147483647.4 passes as 2147483647, but 2147483647.5
    // gives nothing.
    value = std::round(negative ? -value : value);
    if (value > std::numeric_limits<std::int32_t>::max() || value < std::numeric_limits<std::int32_t>::min())
        return std::nullopt;
    return static_cast<std::int32_t>(value);
}

std::string pageBoxText(std::int32_t value) { return value == 0 ? std::string() : std::to_string(value); }

std::vector<ParameterRow> parameterRowsOf(const ReportItem& item) {
    std::vector<ParameterRow> rows;
    for (const ParameterEntry& p : item.Parameters) {
        // storeParameterRows closes up the slots, so the first empty name ends the list.
        if (p.Name.empty()) break;
        rows.emplace_back(p.Name, p.Value);
    }
    if (rows.empty()) rows.emplace_back();
    return rows;
}

void storeParameterRows(const std::vector<ParameterRow>& rows, ReportItem& item) {
    std::size_t slot = 0;
    for (const ParameterRow& row : rows) {
        // The name is trimmed for this test only. Rows named "A", " " and "B" fill slots 0 and 1
        // with A and B.
        if (trimmedText(row.first).empty() || slot >= item.Parameters.size()) continue;
        item.Parameters[slot++] = {row.first, row.second};
    }
    // Without this, parameters from an earlier, longer list would stay behind.
    for (; slot < item.Parameters.size(); ++slot) item.Parameters[slot] = {};
}

}  // namespace kz::launcher
