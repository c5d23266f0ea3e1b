#pragma once
// The colours of the bands, as the band strip and the band lists paint
// them when coloured bands are on ([Preferences] BandClr).
#include <cstdint>
#include <optional>

namespace kz {

// A band's colour as 0x00BBGGRR: title, page header, record, summary, page
// footer and the first two group levels each of their own, the other
// levels shared. Empty for any other code (a free entry).
std::optional<std::uint32_t> bandColour(int code);

}  // namespace kz
