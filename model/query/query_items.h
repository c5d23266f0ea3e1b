#pragma once
// How the query evaluators (the Xbase and the SQL edition's) read the items
// of a compiled condition and decide a comparison: shared by both so that
// their verdicts agree.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "model/composite.h"
#include "model/field_entry.h"
#include "model/query_code.h"
#include "model/value_compare.h"

namespace kz::queryitems {

// The field id of a field item.
inline std::int32_t idAt(const std::uint8_t* item) {
    std::int32_t id;
    std::memcpy(&id, item + 1, 4);
    return id;
}

// The text of a text item.
inline const char* itemText(const std::uint8_t* item) { return reinterpret_cast<const char*>(item + 1); }

// The length of the item at item; 0 at the end.
inline std::size_t itemLength(const std::uint8_t* item, const std::uint8_t* end) {
    if (item >= end) return 0;
    return QueryOpLength({item, static_cast<std::size_t>(end - item)});
}

// A total, or a value that depends on one or on the previous record: known
// only once the record's totals are taken.
inline bool isComputedTotal(const FieldEntry& e) {
    return (e.fieldFlags & (kFfPrevDepend | kFfTotalDerived)) || (e.kindFlags & kKfTotal);
}

// The subject compared with a value item: a constant, or another field's
// current value (1, unequal, when that field has none).
inline int compareWithItem(const CKzComposite& model, const FieldEntry& subject, const std::uint8_t* item,
                           std::size_t length) {
    if (*item == kQueryField) {
        const FieldEntry* other = model.GetFieldEntry(idAt(item));
        if (!other || !other->value) return 1;
        return CompareValues(model.compare, subject.value, other->value, subject.valueType());
    }
    return CompareWithQueryValue(model.compare, subject, {item, length});
}

// Whether a comparison's result satisfies the operator: 1 equal, 2 not
// equal, 3 greater, 4 at least, 5 less, 6 at most.
inline bool holds(std::uint8_t op, int c) {
    switch (op) {
    case 1: return c == 0;
    case 2: return c != 0;
    case 3: return c > 0;
    case 4: return c >= 0;
    case 5: return c < 0;
    default: return c <= 0;
    }
}

// A range condition (7: between the two bounds, 8: outside them) over the
// bound items at values, compare(item, length) the subject against one;
// false when a bound is missing.
template <class Compare>
bool rangeHolds(std::uint8_t op, const std::uint8_t* values, std::size_t firstLength, const std::uint8_t* end,
                Compare compare) {
    if (firstLength == 0) return false;
    if (compare(values, firstLength) < 0) return op == 8;
    const std::uint8_t* high = values + firstLength;
    const std::size_t highLength = itemLength(high, end);
    if (highLength == 0) return false;
    const int c2 = compare(high, highLength);
    return op == 7 ? c2 <= 0 : c2 > 0;
}

}  // namespace kz::queryitems
