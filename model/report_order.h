#pragma once
// The report's group and sort order as the record model reads it: eight
// group records (a field index, -1 ending the list; the group's options; its
// run-state byte, bit 0 set while the group breaks) and eight sort fields
// (-1 ending the list) with their directions (1 ascending, 0 descending).
// The document keeps them; the model asks its host for a copy.
#include <array>
#include <cstdint>

namespace kz {

inline constexpr int kMaxGroups = 8;
inline constexpr int kMaxSortFields = 8;

struct ReportOrder {
    struct Group {
        std::int32_t field = -1;
        std::uint8_t options = 0;
        std::uint8_t runState = 0;  // bit 0: the group breaks now
    };
    std::array<Group, kMaxGroups> groups{};
    std::array<std::int32_t, kMaxSortFields> sortFields{-1, -1, -1, -1, -1, -1, -1, -1};
    std::array<std::uint16_t, kMaxSortFields> sortDirections{1, 1, 1, 1, 1, 1, 1, 1};

    // The defined groups and sort fields: up to the first -1.
    int groupCount() const {
        int n = 0;
        while (n < kMaxGroups && groups[static_cast<std::size_t>(n)].field != -1) ++n;
        return n;
    }
    int sortCount() const {
        int n = 0;
        while (n < kMaxSortFields && sortFields[static_cast<std::size_t>(n)] != -1) ++n;
        return n;
    }
};

}  // namespace kz
