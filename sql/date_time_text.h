#pragma once
// Date and time texts as drivers give them: "yyyy-mm-dd", "hh:mm:ss[.f]"
// and "yyyy-mm-dd hh:mm:ss[.f]".
#include <cstdint>
#include <string_view>

namespace kz::sql {

// SqlDateTime: the parts of a date-time text; the fraction always in
// microseconds, so that ".5", ".50" and ".500000" are one value.
struct SqlDateTime {
    std::int32_t year = 0;
    std::uint8_t month = 0, day = 0;
    std::uint8_t hour = 0, minute = 0, second = 0;
    std::int32_t fraction = 0;  // microseconds
    bool hasDate = false, hasTime = false;
};

// ParseDateTimeText: false when the text is neither a date, a time nor
// both (the parts read so far stay in out).
bool ParseDateTimeText(std::string_view text, SqlDateTime& out);

}  // namespace kz::sql
