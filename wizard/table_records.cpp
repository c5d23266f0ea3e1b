/*
 * Reads the record count strictly, so that tableRecords holds either a whole number or nothing.
 */
#include "wizard/table_records.h"

#include <charconv>

#include "platform/profile/profile.h"

namespace kz::wiz {

void ReadTableRecords(WizardState& state) {
    // Cleared first, so that a failed read leaves no earlier count.
    state.tableRecords.reset();
    const std::string text = profile::getString(state.inputPath, "System", "Records", {}, 32);
    std::uint64_t n = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
    // The number must reach the text's end: "1,200" sets nothing.
    if (ec == std::errc() && end == text.data() + text.size() && !text.empty()) state.tableRecords = n;
}

}  // namespace kz::wiz
