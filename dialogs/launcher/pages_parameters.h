#pragma once
// The Page Settings and Parameters dialogs apart from their widgets: the
// number at the start of a page box, and the parameter rows in and out of
// the item's ten slots (blank names dropped, the rest closed up).
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "launcher/report_item.h"

namespace kz::launcher {

// The number a page box's text begins with (blanks before it, a sign and a
// fraction allowed, rounded half away from zero); 0 when it begins with no
// number. Nothing when the number lies outside the 32-bit range.
std::optional<std::int32_t> leadingNumber(const std::string& text);
// A page field as its box shows it: empty for 0.
std::string pageBoxText(std::int32_t value);
inline constexpr const char* kPageNumberRangeMessage =
    "Copies and page numbers must lie between -2147483648 and 2147483647.";

inline constexpr int kParameterLimit = 10;
inline constexpr const char* kParameterLimitMessage = "No more than 10 parameters are allowed.";

using ParameterRow = std::pair<std::string, std::string>;  // name, value as typed
// The rows the dialog opens with: the used slots up to the first empty
// name, at least one (empty) row.
std::vector<ParameterRow> parameterRowsOf(const ReportItem& item);
// OK: the rows whose trimmed name is not empty fill the slots from 0, as
// typed; the slots after them are emptied.
void storeParameterRows(const std::vector<ParameterRow>& rows, ReportItem& item);

}  // namespace kz::launcher
