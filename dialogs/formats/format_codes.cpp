/*
 * Converts between packed format words and the list positions and texts that the dialogs show. The
 * lookups mask a word down to the bits they compare, search the code tables in the header, and
 * fall back to a fixed position when nothing matches. The name functions go from position to text,
 * so their tables must keep the order of the code tables. readAlignment and storeAlignment are a
 * pair: a position that one packs must come back unchanged from the other.
 */
#include "dialogs/formats/format_codes.h"

#include "dialogs/formats/format_strings.h"
#include "platform/strings/string_table.h"
#include "services/date_format.h"

namespace kz::formats {

// The low four bits alone pick the style, so 0x0107 gives 7 and list position 3.
int numericStyleIndex(std::uint32_t picture) {
    for (std::size_t i = 0; i < kNumericStyleCodes.size(); ++i)
        if (kNumericStyleCodes[i] == (picture & 0x0Fu)) return static_cast<int>(i);
    return kFixedStyle;
}

std::string numericStyleName(int position) {
    static constexpr std::array<unsigned, 6> kNames = {kStrFixed, kStrScientific, kStrCurrency,
                                                       kStrComma, kStrGeneral,    kStrPercent};
    if (position < 0 || position >= static_cast<int>(kNames.size())) return {};
    return stringTableString(kNames[static_cast<std::size_t>(position)]);
}

bool numericEntriesValid(long integers, long decimals) {
    // Both counts share the 20 digits: 15 decimals leave room for at most 5 integers, and 0 with 0
    // is refused.
    return integers >= 0 && decimals >= 0 && decimals <= static_cast<long>(kMaxDecimals) &&
           integers + decimals <= static_cast<long>(kMaxDigits) && integers + decimals > 0;
}

DigitRange numericDigitRange(int stylePosition) {
    if (stylePosition == kScientificStyle) return {1, 1};
    return {0, static_cast<int>(kMaxDigits)};
}

std::string dateCodeName(int position) {
    static constexpr std::array<const char*, 22> kNames = {
        "dd-mmm-yy", "dd-mmm-yyyy", "dd-mmm",   "mmm-yy",     "mmm-yyyy", "mmmm d, yyyy", "d mmmm yyyy", "mmmm yyyy",
        "mmmm d",    "d mmmm",      "mm/dd/yy", "mm/dd/yyyy", "dd/mm/yy", "dd/mm/yyyy",   "dd.mm.yy",    "dd.mm.yyyy",
        "yy-mm-dd",  "yyyy-mm-dd",  "mm/dd",    "dd/mm",      "dd.mm",    "mm-dd"};
    if (position >= 0 && position < static_cast<int>(kNames.size())) return kNames[static_cast<std::size_t>(position)];
    if (position == 22) return stringTableString(kStrRegionalLongDate);
    if (position == 23) return stringTableString(kStrRegionalShortDate);
    return {};
}

int dateCodeIndex(std::uint32_t picture) {
    // Clearing the alignment nibble lets 0x2310 match 0x2010, position 13. Other stray bits stay
    // and make the search fail.
    const std::uint32_t code = picture & ~0x0F00u;
    for (std::size_t i = 0; i < kDateCodes.size(); ++i)
        if (kDateCodes[i] == code) return static_cast<int>(i);
    return 0;
}

std::string timeCodeName(int position) {
    if (position == kRegionalTimePosition) return stringTableString(kStrRegionalSetting);
    if (position < 0 || position > kRegionalTimePosition) return {};
    DateText picture;
    BuildTimePicture(kTimeCodes[static_cast<std::size_t>(position)], ' ', picture);
    return std::string(picture.view());
}

int timeCodeIndex(std::uint32_t picture2) {
    const std::uint32_t code = picture2 & kTimeCodeMask;
    // The last entry is left out because falling through returns its position anyway. Codes 0 to 7
    // are all listed, so only a word with bit 15 set gets that far.
    for (int i = 0; i < kRegionalTimePosition; ++i)
        if (kTimeCodes[static_cast<std::size_t>(i)] == code) return i;
    return kRegionalTimePosition;
}

namespace {

// An alignment of 0 prints by the value type's default (numbers right,
// everything else left), and the page shows it so; any other value but 1
// and 3 reads as centre.
int positionOfNibble(std::uint32_t nibble, int byDefault) {
    if (nibble == 0) return byDefault;
    return nibble == 1 ? 0 : nibble == 3 ? 2 : 1;
}

}  // namespace

Alignment readAlignment(AlignKind kind, std::uint32_t word) {
    switch (kind) {
    case AlignKind::Numeric: return {positionOfNibble((word >> 12) & 0x0Fu, 2), false};
    case AlignKind::DateLike: return {positionOfNibble((word >> 8) & 0x0Fu, 0), false};
    case AlignKind::Text: return {positionOfNibble((word >> 4) & 0x0Fu, 0), false};
    case AlignKind::Other:
        if (((word >> 4) & 0x0Fu) == 4) {
            // Wrapped: 1 left, 3 right, 2 justified.
            const std::uint32_t n = (word >> 8) & 0x0Fu;
            // 0x0340 is wrapped with nibble 3, so position 1; a nibble of 0 reads as left.
            return {n <= 1 ? 0 : n == 3 ? 1 : 2, true};
        }
        return {positionOfNibble((word >> 4) & 0x0Fu, 0), false};
    }
    return {};
}

std::uint32_t storeAlignment(AlignKind kind, std::uint32_t word, int position, bool wrapped) {
    // Adding one keeps 0 free for the default, so storing position 0, 1 or 2 makes the alignment
    // explicit.
    const auto nibble = static_cast<std::uint32_t>(position + 1);
    switch (kind) {
    case AlignKind::Numeric: return (word & 0x0FFFu) | nibble << 12;
    case AlignKind::DateLike: return (word & ~0x0F00u) | nibble << 8;
    case AlignKind::Text: return (word & 0x0Fu) | nibble << 4;
    case AlignKind::Other: {
        // Both nibbles are cleared, or an old wrapped side would survive a change to unwrapped.
        word &= ~0x0FF0u;
        if (!wrapped) return word | nibble << 4;
        // Reverses the mapping in readAlignment: position 1 stores 3, giving 0x0340. The position
        // is an array index here and must be 0 to 2.
        static constexpr std::array<std::uint32_t, 3> kWrapped = {1, 3, 2};
        return word | 0x40u | kWrapped[static_cast<std::size_t>(position)] << 8;
    }
    }
    return word;
}

}  // namespace kz::formats
