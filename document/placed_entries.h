#pragma once
// A walk over every placed entry of a report's content, for the
// conversions that change each entry's layout alike.
#include <type_traits>
#include <variant>

#include "document/report_data.h"

namespace kz::doc {

// Calls f with every placed entry: those of the data items (a related
// table places none) and those of the text file's fields.
template <class F>
void forEachPlacedEntry(ReportContent& c, F&& f) {
    for (auto& s : c.items)
        std::visit(
            [&](auto& v) {
                if constexpr (!std::is_same_v<std::decay_t<decltype(v)>, RelatedTableItem>) f(v.entry);
            },
            s.item);
    if (c.textFile)
        for (auto& d : c.textFile->fields) f(d.entry);
}

}  // namespace kz::doc
