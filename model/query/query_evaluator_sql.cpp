// The SQL edition's evaluation of one query condition. It follows the
// Xbase rules with these differences: a list compares each value under the
// collation without wildcards (a memo equals a value when its text is
// exactly that text); "like" and "not like" take the pattern from a
// constant or from another field's current text; a comparison with an SQL
// NULL is false unless the data source's options let NULLs compare; "is
// null" and "is not null" test the NULL mark.
#include <cstring>

#include "model/composite.h"
#include "model/query/query_evaluator.h"
#include "model/query/query_items.h"
#include "model/query_code.h"
#include "model/value_compare.h"

namespace kz {

using namespace queryitems;

namespace {

// The SQL edition marks a NULL value in the entry's kind flags.
constexpr std::uint8_t kKfSqlNull = 0x8;

bool isSqlNull(const FieldEntry& e) { return (e.kindFlags & kKfSqlNull) != 0; }

}  // namespace

bool CompiledQuery::sqlComparesNull() const {
    return (sqlSourceOptions & kSqlNullsCompare) && !(sqlSourceOptions & kSqlNullsNeverCompare);
}

bool CompiledQuery::memoEqualsText(FieldEntry& memo, const char* text) {
    // The first window holds the whole text, and nothing follows it.
    const std::size_t n = std::strlen(text);
    char window[kMemoWindow + 1];
    const std::size_t want = std::min(n + 1, kMemoWindow);
    const long got = memoReader->readText(model_, memo, 0, window, want);
    model_.ResetMemoValues();
    if (got < 0) {
        model_.ShowEngineError(model_.engine.lastError);
        return false;
    }
    return static_cast<std::size_t>(got) == n && std::memcmp(window, text, n) == 0;
}

bool CompiledQuery::evaluateSqlCondition(std::uint8_t op, FieldEntry* subject, const std::uint8_t* values,
                                         const std::uint8_t* end) {
    if (!subject) return false;
    if (op == 13) return isSqlNull(*subject);
    if (op == 14) return !isSqlNull(*subject);
    if (!subject->value) return false;
    const bool deferred = deferrable(*subject);
    const std::size_t firstLength = itemLength(values, end);
    auto compareWith = [&](const std::uint8_t* item, std::size_t length) {
        return compareWithItem(model_, *subject, item, length);
    };

    switch (op) {
    case 7:
    case 8:
        if (deferred) return true;
        return rangeHolds(op, values, firstLength, end, compareWith);
    case 9:
    case 10: {
        if (deferred) return true;
        bool matched = false;
        for (const std::uint8_t* item = values; item < end && !matched;) {
            const std::size_t n = itemLength(item, end);
            if (n == 0 || item + n > end) break;
            const bool text = *item == kQueryText || *item == kQueryMemo;
            matched = subject->isMemo() && text ? memoEqualsText(*subject, itemText(item)) : compareWith(item, n) == 0;
            item += n;
        }
        return op == 9 ? matched : !matched;
    }
    case kQueryMatches:
    case kQueryNotMatches: {
        if (deferred || firstLength == 0) return deferred;
        const char* pattern = itemText(values);
        if (*values == kQueryField) {
            const FieldEntry* other = model_.GetFieldEntry(idAt(values));
            if (!other || !other->value) return false;
            pattern = other->textValue();
        }
        const bool m =
            subject->isMemo() ? MatchMemo(pattern, *subject) : wildcardMatches(pattern, subject->textValue());
        return op == kQueryMatches ? m : !m;
    }
    default: break;
    }
    if (op < 1 || op > 6 || firstLength == 0) return false;

    const FieldEntry* other = *values == kQueryField ? model_.GetFieldEntry(idAt(values)) : nullptr;
    if (*values == kQueryField && (!other || !other->value)) return false;
    if (defer_ && (isComputedTotal(*subject) || (other && isComputedTotal(*other)))) return true;
    if ((isSqlNull(*subject) || (other && isSqlNull(*other))) && !sqlComparesNull()) return false;
    return holds(op, compareWith(values, firstLength));
}

}  // namespace kz
