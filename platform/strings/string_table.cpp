/*
 * Finds a text by binary search over the generated table, which works only while its ids stay in
 * ascending order.
 */
#include "platform/strings/string_table.h"

#include <algorithm>

#include "platform/strings/string_table_data.h"

namespace kz {

std::optional<std::string_view> stringTableText(unsigned id) {
    const StringTableEntry* end = kStringTable + kStringTableSize;
    const StringTableEntry* hit =
        std::lower_bound(kStringTable, end, id, [](const StringTableEntry& e, unsigned key) { return e.id < key; });
    // lower_bound gives the first id not below the wanted one, so a gap in the ids lands on
    // another entry.
    if (hit == end || hit->id != id) return std::nullopt;
    return std::string_view(hit->text, hit->length);
}

std::string stringTableString(unsigned id) {
    auto text = stringTableText(id);
    return text ? std::string(*text) : std::string();
}

}  // namespace kz
