/*
 * Decides whether a record passes the model's query. compile() turns the stored code into a byte
 * form and, outside the SQL edition, into a node tree as well. evaluate() walks the form when the
 * record's values are there; earlyCheck() walks the tree at reading points in between, to reject a
 * record sooner. Constants, lists and condition shapes are prepared on first use and found again
 * by byte offset, so they last just as long as the form. The early path needs the tree, then the
 * levels, then resetConditionTree() before each new record.
 */
#include "model/query/query_evaluator.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "model/composite.h"
#include "model/query/query_items.h"
#include "model/query_code.h"
#include "model/value_compare.h"
#include "platform/codepage/codepage.h"
#include "services/collation.h"
#include "services/space_dot.h"

namespace kz {

using namespace queryitems;

namespace {

// Set in a calculation's or duplicate's useFlags when its value makes at least one condition ready
// for the early check; AssignConditionLevels clears it first.
constexpr std::uint32_t kUseQueryTestable = 0x400;
constexpr std::uint8_t kNotPlain = 0x07;  // value state bits 0-2 (bit 0 blank)

// The values a condition carries, by operator (lists carry a length).
int valueCount(std::uint8_t op) {
    // The list operators 9 and 10 would fall into the default, but callers take the end of a list
    // from its stored length and don't ask here.
    switch (op) {
    case 7:
    case 8: return 2;
    case 13:
    case 14: return 0;
    default: return 1;
    }
}

// Wildcard literals compare one character with one, equal when the same
// byte (lowered under case-insensitive settings).
bool plainCharacters() {
    return comparisonSettings().plainMatching || currentComparisonHooks().charCompare == &defaultCharCompare;
}

void lowerInPlace(std::string& text) {
    for (char& c : text) c = static_cast<char>(codepage::toLower(static_cast<unsigned char>(c)));
}

}  // namespace

namespace {

// Reads a memo from the field's own value buffer, taken as zero-terminated text, instead of asking
// the model for it.
class ValueBufferMemoReader : public QueryMemoReader {
public:
    // Returns the number of bytes copied and writes no terminator. For "abcdef", offset 4 and max
    // 10 copy "ef" and return 2; offset 6 returns 0, which ends the sliding search in MatchMemo.
    long readText(CKzComposite&, FieldEntry& memo, std::size_t offset, char* buf, std::size_t max) override {
        if (!memo.value) return 0;
        const char* text = reinterpret_cast<const char*>(memo.value);
        const std::size_t n = std::strlen(text);
        if (offset >= n) return 0;
        const std::size_t take = std::min(max, n - offset);
        std::memcpy(buf, text + offset, take);
        return static_cast<long>(take);
    }
};

}  // namespace

long QueryMemoReader::readText(CKzComposite& model, FieldEntry& memo, std::size_t offset, char* buf, std::size_t max) {
    // References to calculations and totals in a memo's text insert
    // nothing while a query reads it.
    model.memoReadForQuery = true;
    const long got = model.ReadMemoText(memo, false, offset, buf, max);
    model.memoReadForQuery = false;
    // A negative result is an error code with its sign turned: -5 stores error 5. Callers see just
    // -1 and take the code from lastError.
    if (got < 0) {
        model.engine.lastError = static_cast<EngineError>(-got);
        return -1;
    }
    return got;
}

// One shared instance, created at the first call and alive until the program ends, so the
// reference may be kept.
QueryMemoReader& defaultQueryMemoReader() {
    static QueryMemoReader reader;
    return reader;
}

QueryMemoReader& valueBufferMemoReader() {
    static ValueBufferMemoReader reader;
    return reader;
}

// ---- compiling and releasing

QueryCompileError CompiledQuery::compile(const QueryCompileOptions& options) {
    // Compiled into a local first: on an error the previous form and everything prepared from it
    // stay usable.
    std::vector<std::uint8_t> form;
    const QueryCompileError e = CompileQuery(model_.query.code.bytes(), options, form);
    if (e != QueryCompileError::None) return e;
    release();
    form_ = std::move(form);
    usesComputed_ = QueryUsesComputedFields(model_, model_.query.code.bytes());
    texts_.clear();
    // The three "At" tables have one slot per byte of the form, indexed by the offset of an item
    // or condition; -1 means not prepared yet.
    textAt_.assign(form_.size(), -1);
    lists_.clear();
    listAt_.assign(form_.size(), -1);
    shapes_.clear();
    shapeAt_.assign(form_.size(), -1);
    sqlEdition_ = options.sqlEdition;
    // The order counts: levels are written into the tree's nodes and dependencies, and typed
    // conditions are made one per node. For the SQL edition treeBuilt_ stays false after
    // release(), so earlyCheck() answers 0.
    if (!sqlEdition_) {
        BuildEarlyQueryTree();
        AssignConditionLevels();
        compileTypedConditions();
    }
    return e;
}

// Everything here holds offsets or indices that refer to form_, so it has to go together with it.
// With the form empty, evaluate() passes every record.
void CompiledQuery::release() {
    form_.clear();
    texts_.clear();
    textAt_.clear();
    lists_.clear();
    listAt_.clear();
    shapes_.clear();
    shapeAt_.clear();
    nodes_.clear();
    dependencies_.clear();
    levelPoint_ = nullptr;
    typed_.clear();
    root_ = -1;
    treeBuilt_ = false;
}

// Asks the stored code, not the compiled form, so the answer doesn't depend on a compile having
// been done.
bool CompiledQuery::refersToField(int fieldIndex) const {
    return CodeRefersToField(model_.query.code.bytes(), fieldIndex);
}

bool CompiledQuery::usesComputed() const { return compiled() && usesComputed_; }

// ---- full evaluation

bool CompiledQuery::recordFails(bool defer) {
    if (form_.empty() || form_[0] == 0) return false;
    return !evaluate(defer);
}

bool CompiledQuery::evaluate(bool defer) {
    if (form_.empty() || form_[0] == 0) return true;
    // Kept in a member because deferrable() reads it deep in the walk. The early check doesn't set
    // it, which is why evaluateNode tests early before relying on it.
    defer_ = defer;
    const std::uint8_t* cursor = form_.data();
    bool undecided = false;
    return evaluateNode(cursor, false, undecided);
}

// While deferring, a condition on a computed total counts as holding, negated operators included.
// A true result then means only that nothing else has failed the record.
bool CompiledQuery::deferrable(const FieldEntry& e) const { return defer_ && isComputedTotal(e); }

void CompiledQuery::prepareText(const char* text, std::string& out) const {
    const auto dot = static_cast<unsigned char>(model_.compare.spaceDotChar);
    // The space dot is trimmed like a blank, so the length is known first.
    const std::string_view raw(text);
    // With '.' as the space dot, "ab.c.." is first cut to "ab.c" and then becomes "ab c". A dot of
    // 0 means there is none, and a dot that is itself a blank leaves nothing to replace.
    out.assign(raw.substr(0, spacedot::trimmedLength(raw, dot)));
    if (dot != 0 && dot != ' ') spacedot::replaceSpaceDots(out, dot);
}

// The item must lie inside form_, since its distance from the start is the cache key.
const CompiledQuery::PreparedText& CompiledQuery::preparedConstant(const std::uint8_t* item) {
    // Text constants are prepared once per compile, by their place in the form.
    const auto at = static_cast<std::size_t>(item - form_.data());
    if (textAt_[at] < 0) {
        textAt_[at] = static_cast<std::int32_t>(texts_.size());
        PreparedText& p = texts_.emplace_back();
        // Kept so that a walk through a list can step over the item without measuring it again for
        // each record.
        p.itemLength = itemLength(item, form_.data() + form_.size());
        prepareText(reinterpret_cast<const char*>(item + 1), p.text);
        const ComparisonSettings& cs = comparisonSettings();
        const auto isMulti = [&](char c) { return c == '*' || (cs.multiWildcard && c == cs.multiWildcard); };
        // An escape character rules out the shortcut as a single wildcard does, because the runs
        // would have to be unescaped. "abc" is literal and starsOnly, "ab*c" is starsOnly alone,
        // "ab?c" is neither.
        p.starsOnly = p.text.find('?') == std::string::npos &&
                      (!cs.singleWildcard || p.text.find(cs.singleWildcard) == std::string::npos) &&
                      (!cs.escapeChar || p.text.find(cs.escapeChar) == std::string::npos);
        p.literal = p.starsOnly && std::none_of(p.text.begin(), p.text.end(), isMulti);
        // At least one star is present here, so the text isn't empty and front() and back() are
        // valid. "*ab**c" gives a leading star, no trailing one and the runs "ab" and "c";
        // neighbouring stars add no empty run.
        if (p.starsOnly && !p.literal) {
            p.folded = cs.caseInsensitive;
            p.leadingStar = isMulti(p.text.front());
            p.trailingStar = isMulti(p.text.back());
            std::string run;
            for (char c : p.text) {
                if (!isMulti(c)) {
                    run += c;
                } else if (!run.empty()) {
                    p.runs.push_back(std::move(run));
                    // A moved-from string may hold anything, so it is emptied before the next run
                    // is collected.
                    run.clear();
                }
            }
            if (!run.empty()) p.runs.push_back(std::move(run));
            // Folding the runs once means that only the record's text needs folding later. The
            // flag records which setting they were made under, for comparison with the one in
            // force at match time.
            if (p.folded)
                for (std::string& r : p.runs) lowerInPlace(r);
        }
    }
    return texts_[static_cast<std::size_t>(textAt_[at])];
}

// Gives the set of a list's texts, or null when the list can't be answered by look-up. In listAt_,
// -1 is not tried, -2 is tried and unsuitable, and 0 or more is an index into lists_.
const CompiledQuery::PreparedList* CompiledQuery::preparedList(const std::uint8_t* values, const std::uint8_t* end) {
    const auto at = static_cast<std::size_t>(values - form_.data());
    if (listAt_[at] == -1) {
        PreparedList list;
        list.folded = comparisonSettings().caseInsensitive;
        bool usable = true;
        for (const std::uint8_t* item = values; item < end && usable;) {
            usable = *item == kQueryText;
            if (!usable) break;
            const PreparedText& p = preparedConstant(item);
            // One item with a wildcard, of another kind or running past the end disqualifies the
            // whole list, because set membership stands for plain equality and nothing else.
            usable = p.literal && p.itemLength > 0 && item + p.itemLength <= end;
            std::string text = p.text;
            if (list.folded)
                for (char& c : text) c = static_cast<char>(codepage::toLower(static_cast<unsigned char>(c)));
            list.texts.insert(std::move(text));
            item += p.itemLength;
        }
        if (usable) {
            listAt_[at] = static_cast<std::int32_t>(lists_.size());
            lists_.push_back(std::move(list));
        } else {
            // Remembering the refusal saves going through the list again for each record.
            listAt_[at] = -2;
        }
    }
    return listAt_[at] >= 0 ? &lists_[static_cast<std::size_t>(listAt_[at])] : nullptr;
}

// Lowers the caller's text in place when the list is folded, so the buffer passed in has to be
// scratch.
bool CompiledQuery::listHasText(const PreparedList& list, std::string& text) const {
    if (list.folded) lowerInPlace(text);
    return list.texts.contains(text);
}

// May lower text in place. The list loop passes the same buffer on to the next item, which works
// because lowering happens just under case-insensitive settings, where the case no longer counts.
bool CompiledQuery::matchesConstant(const PreparedText& pattern, std::string& text) const {
    // Under one-to-one character compares a pattern without wildcards is an
    // equality of the whole texts, and one whose only wildcards are stars
    // holds when its literal runs are found in turn (the first at the start
    // unless a star leads, the last at the end unless one trails): the
    // matcher would say the same, slower.
    if ((pattern.literal || pattern.starsOnly) && plainCharacters()) {
        const bool noCase = comparisonSettings().caseInsensitive;
        if (pattern.literal) {
            // Equality of whole texts needs equal lengths, so a different length settles it
            // without comparing characters.
            if (pattern.text.size() != text.size()) return false;
            return noCase ? strCompareNoCase(pattern.text.c_str(), text.c_str()) == 0 : pattern.text == text;
        }
        // If the case setting has changed since the runs were prepared, they don't fit the text
        // any more and the general matcher takes over.
        if (pattern.folded == noCase) {
            if (noCase) lowerInPlace(text);
            return runsMatch(pattern, text);
        }
    }
    return wildcardMatch(pattern.text.c_str(), text.c_str());
}

namespace {

// Where run first occurs in t[from, to), its characters compared after map.
template <class Map>
std::size_t findMapped(std::string_view t, std::size_t from, std::size_t to, std::string_view run, Map map) {
    // The last possible start is to - m; the test to < m comes before it because the unsigned
    // subtraction would wrap. In "abcabc" from 2 to 6, "bc" is tried at 2, 3 and 4 and found at 4.
    const std::size_t m = run.size();
    if (m == 0) return from <= to ? from : std::string_view::npos;
    if (to < m) return std::string_view::npos;
    const char first = run[0];
    for (std::size_t i = from, last = to - m; i <= last; ++i) {
        if (map(t[i]) != first) continue;
        std::size_t k = 1;
        while (k < m && map(t[i + k]) == run[k]) ++k;
        if (k == m) return i;
    }
    return std::string_view::npos;
}

// A text against a stars-only pattern's literal runs, each character of
// the text compared after map (prepared and folded as the runs were).
template <class Map>
bool runsMatchMapped(const std::vector<std::string>& runs, bool leadingStar, bool trailingStar, std::string_view t,
                     Map map) {
    // For "ab*c*de" and the text "abxcyde", the head takes 0 to 2, the tail 5 to 7, and "c" is
    // then sought in 2 to 5 and found at 3. Callers pass patterns with at least one star, so when
    // neither end has a star there are two runs or more, and head and tail are different ones.
    std::size_t from = 0, to = t.size(), first = 0, last = runs.size();
    if (!leadingStar && first < last) {
        const std::string& head = runs[first++];
        // The search range is exactly as long as the head, so it can be found at 0 or not at all.
        if (to < head.size() || findMapped(t, 0, head.size(), head, map) != 0) return false;
        from = head.size();
    }
    if (!trailingStar && first < last) {
        const std::string& tail = runs[--last];
        // The length test keeps the tail from sharing characters with the head: "ab*ba" doesn't
        // match "aba", where one character is left for a tail of two.
        if (to - from < tail.size() || findMapped(t, to - tail.size(), to, tail, map) != to - tail.size()) return false;
        to -= tail.size();
    }
    // Taking the first occurrence of each middle run is enough: it leaves the most text for those
    // that follow, so no other choice could succeed where this one fails.
    for (; first < last; ++first) {
        const std::size_t at = findMapped(t, from, to, runs[first], map);
        if (at == std::string_view::npos) return false;
        from = at + runs[first].size();
    }
    return true;
}

}  // namespace

// The text is compared as it stands, so the caller must have prepared it, and lowered it if the
// runs are folded.
bool CompiledQuery::runsMatch(const PreparedText& pattern, std::string_view t) {
    return runsMatchMapped(pattern.runs, pattern.leadingStar, pattern.trailingStar, t, [](char c) { return c; });
}

// The pattern here is another field's value and can change with each record, so it is prepared
// anew into scratch buffers instead of being cached.
bool CompiledQuery::wildcardMatches(const char* pattern, const char* text) {
    prepareText(pattern, pattern_);
    prepareText(text, value_);
    return wildcardMatch(pattern_.c_str(), value_.c_str());
}

// Decodes the condition at an offset once and keeps its layout, so that later records go straight
// to the subject and the values.
const CompiledQuery::ConditionShape& CompiledQuery::conditionShape(std::size_t at) {
    if (shapeAt_[at] < 0) {
        const std::uint8_t* formEnd = form_.data() + form_.size();
        const std::uint8_t* cursor = form_.data() + at;
        const std::uint8_t op = sqlEdition_ ? static_cast<std::uint8_t>(*cursor++ & 0x7F) : *cursor++;
        const std::uint8_t* end = nullptr;
        if (op == 9 || op == 10) {
            // The stored length counts from behind itself and covers the subject as well as the
            // values, so the end is fixed before the subject is skipped. The clamp keeps it inside
            // the form.
            const std::size_t len = ReadCodeLength(cursor);
            end = std::min(cursor + len, formEnd);
        }
        ConditionShape shape;
        shape.hasSubject = itemLength(cursor, formEnd) == 5 && *cursor == kQueryField;
        if (shape.hasSubject) shape.subject = idAt(cursor);
        cursor += itemLength(cursor, formEnd);
        const std::uint8_t* values = cursor;
        if (!end) {
            end = values;
            // Without a stored length, the end is found by stepping over as many values as the
            // operator takes, such as two for 7.
            for (int i = valueCount(op); i > 0; --i) end += itemLength(end, formEnd);
        }
        shape.values = static_cast<std::uint32_t>(values - form_.data());
        shape.end = static_cast<std::uint32_t>(end - form_.data());
        shape.firstLength = static_cast<std::uint32_t>(itemLength(values, end));
        shapeAt_[at] = static_cast<std::int32_t>(shapes_.size());
        shapes_.push_back(shape);
    }
    return shapes_[static_cast<std::size_t>(shapeAt_[at])];
}

// On entry cursor stands on the node's operator byte, on return just behind the node, whatever the
// result. Only an early call can set undecided, and its false result then means nothing.
bool CompiledQuery::evaluateNode(const std::uint8_t*& cursor, bool early, bool& undecided) {
    const std::size_t at = static_cast<std::size_t>(cursor - form_.data());
    // The SQL edition's operator and connective bytes may carry a top bit
    // of their own, which evaluation ignores.
    const std::uint8_t op = sqlEdition_ ? static_cast<std::uint8_t>(*cursor & 0x7F) : *cursor;
    if (op == kQueryAnd || op == kQueryOr) {
        ++cursor;
        const std::size_t len = ReadCodeLength(cursor);
        const std::uint8_t* formEnd = form_.data() + form_.size();
        const std::uint8_t* end = std::min(cursor + len, formEnd);
        // The starting value is also the result of an empty group: true for AND, false for OR.
        bool result = op == kQueryAnd;
        while (cursor < end) {
            result = evaluateNode(cursor, early, undecided);
            if (op == kQueryAnd ? !result : result) break;
        }
        // Jumps over operands that weren't evaluated. If the first operand of an AND takes 12 of
        // 40 bytes and fails, the other 28 are never decoded.
        cursor = end;
        return result;
    }

    // A condition: the subject field, then its values.
    const ConditionShape& shape =
        shapeAt_[at] >= 0 ? shapes_[static_cast<std::size_t>(shapeAt_[at])] : conditionShape(at);
    FieldEntry* subject = shape.hasSubject ? model_.GetFieldEntry(shape.subject) : nullptr;
    const std::uint8_t* values = form_.data() + shape.values;
    const std::uint8_t* end = form_.data() + shape.end;
    // Moved on before any of the returns below, because the enclosing group continues from here
    // even if this condition fails at once.
    cursor = end;
    // Comes before the test for an absent value, so the SQL rules receive a null subject or value
    // and decide about it themselves.
    if (sqlEdition_) return evaluateSqlCondition(op, subject, values, end);
    // Without a value the condition fails whatever its operator: "not equal" and "not in list"
    // don't hold either.
    if (!subject || !subject->value) return false;
    if (early && (subject->valueState & kNotPlain)) {
        undecided = true;
        return false;
    }
    // Early checks never defer: they return open or decided results, and a deferred true would be
    // recorded as decided.
    const bool deferred = !early && deferrable(*subject);
    const ComparisonRules& rules = model_.compare;
    const std::size_t firstLength = shape.firstLength;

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
        // Whole texts without wildcards under the plain character compare:
        // one look-up in the list's set instead of a compare per item.
        if (subject->valueType() == 0 && !subject->isMemo() &&
            currentComparisonHooks().charCompare == &defaultCharCompare) {
            // The set answers as the loop below would, an empty list included: operator 9 fails
            // and 10 holds. A set folded under another case setting is passed over.
            if (const PreparedList* list = preparedList(values, end);
                list && list->folded == comparisonSettings().caseInsensitive) {
                prepareText(subject->textValue(), value_);
                const bool found = listHasText(*list, value_);
                return op == 9 ? found : !found;
            }
        }
        bool matched = false;
        bool subjectReady = false;
        for (const std::uint8_t* item = values; item < end && !matched;) {
            const bool text = *item == kQueryText || *item == kQueryMemo;
            const std::size_t n = text ? preparedConstant(item).itemLength : itemLength(item, end);
            // An item of length 0 would keep the loop on the same spot for ever, and one that
            // reaches past the end doesn't belong to the list. Both end the walk with what has
            // matched so far.
            if (n == 0 || item + n > end) break;
            if (subject->isMemo() && text)
                matched = MatchMemo(itemText(item), *subject);
            else if (subject->valueType() == 0 && text) {
                // The subject is prepared at the first text item and reused for the rest; a list
                // without text items never pays for it.
                if (!subjectReady) prepareText(subject->textValue(), value_);
                subjectReady = true;
                matched = matchesConstant(preparedConstant(item), value_);
            } else
                matched = compareWith(item, n) == 0;
            item += n;
        }
        return op == 9 ? matched : !matched;
    }
    case kQueryMatches:
    case kQueryNotMatches: {
        if (deferred) return true;
        // With no pattern to compare, both the positive and the negated operator fail.
        if (firstLength == 0) return false;
        const char* pattern = itemText(values);
        bool m;
        if (subject->isMemo()) {
            m = MatchMemo(pattern, *subject);
        } else {
            prepareText(subject->textValue(), value_);
            m = matchesConstant(preparedConstant(values), value_);
        }
        return op == kQueryMatches ? m : !m;
    }
    default: break;
    }
    // Past the switch only the comparisons 1 to 6 remain. Any other operator fails the condition,
    // among them 13 and 14, which carry no value.
    if (op < 1 || op > 6 || firstLength == 0) return false;

    int c;
    if (*values == kQueryField) {
        FieldEntry* other = model_.GetFieldEntry(idAt(values));
        if (!other || !other->value) return false;
        if (early && (other->valueState & kNotPlain)) {
            undecided = true;
            return false;
        }
        // Either side may be the computed total, so the deferred flag, which looks at the subject
        // alone, isn't enough here.
        if (!early && defer_ && (isComputedTotal(*subject) || isComputedTotal(*other))) return true;
        // For operators 1 and 2 the other field's text serves as a wildcard pattern. A match has
        // no order, so c is just 0 or 1; the remaining operators need a real comparison with a
        // sign.
        if ((op == 1 || op == 2) && subject->valueType() == 0 && other->valueType() == 0)
            c = wildcardMatches(other->textValue(), subject->textValue()) ? 0 : 1;
        else if ((op == 1 || op == 2) && subject->isMemo() && other->valueType() == 0)
            c = MatchMemo(other->textValue(), *subject) ? 0 : 1;
        else
            c = CompareValues(rules, subject->value, other->value, subject->valueType());
    } else {
        if (deferred) return true;
        c = CompareWithQueryValue(rules, *subject, {values, firstLength});
    }
    return holds(op, c);
}

// ---- memo patterns

bool CompiledQuery::matchWindow(const char* text, std::size_t textLength, const std::string& pattern,
                                bool mayGoOn) const {
    // Compares the pattern from the first character of the text, without searching. Stars aren't
    // treated as wildcards here: MatchMemo removes one from either end beforehand and passes their
    // meaning on.
    const ComparisonSettings& cs = comparisonSettings();
    const char escape = cs.escapeChar;
    const char* t = text;
    const char* tEnd = text + textLength;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        char p = pattern[i];
        if (p == '?' || (cs.singleWildcard && p == cs.singleWildcard)) {
            if (t >= tEnd) return false;
            ++t;
            continue;
        }
        // The character behind an escape is taken literally, even a '*'. An escape at the very end
        // of the pattern has nothing to protect and stands for itself.
        if (escape && p == escape && i + 1 < pattern.size()) p = pattern[++i];
        if (t >= tEnd) return false;
        const auto a = static_cast<unsigned char>(*t), b = static_cast<unsigned char>(p);
        bool equal = a == b;
        if (!equal && model_.compare.caseCombined) {
            const char la[2] = {static_cast<char>(a), 0}, lb[2] = {static_cast<char>(b), 0};
            equal = strCompareNoCase(la, lb) == 0;
        }
        if (!equal && !model_.compare.identicalComparisons) {
            // The collation's character compare may take two characters of
            // the text for one of the pattern (an expansion).
            const char cb[2] = {p, 0};
            // At most two characters are copied, and fewer at the end of the text, so the compare
            // gets a terminated string and can't read beyond the window.
            std::string ta(t, static_cast<std::size_t>(std::min<std::ptrdiff_t>(tEnd - t, 2)));
            const char* pa = ta.c_str();
            const char* pb = cb;
            if (charCompare(pa, pb) == 0) {
                equal = true;
                t += pa - ta.c_str();
            }
        }
        if (!equal) return false;
        ++t;
    }
    // The pattern is used up. "ab" against "abc" leaves one character over, which is accepted only
    // when a trailing star was removed.
    return t >= tEnd || mayGoOn;
}

bool CompiledQuery::MatchMemo(const char* patternText, FieldEntry& memo) {
    const ComparisonSettings& cs = comparisonSettings();
    char window[kMemoWindow + 1];
    // The returns below all go through finish, so the model's memo values are reset on errors and
    // on early matches as well.
    auto finish = [&](bool r) {
        model_.ResetMemoValues();
        return r;
    };
    long got = memoReader->readText(model_, memo, 0, window, kMemoWindow);
    if (got < 0) {
        model_.ShowEngineError(model_.engine.lastError);
        return finish(false);
    }
    std::string pattern(patternText, std::min(std::strlen(patternText), kMaxMemoPattern));
    // An empty pattern is equal to an empty memo and to nothing else. Returning here also makes
    // front() valid below.
    if (pattern.empty()) return finish(got == 0);
    spacedot::replaceSpaceDots(pattern, static_cast<unsigned char>(model_.compare.spaceDotChar));
    auto isMulti = [&](char c) { return c == '*' || (cs.multiWildcard && c == cs.multiWildcard); };
    bool anywhere = false, mayGoOn = false;
    if (isMulti(pattern.front())) {
        anywhere = true;
        pattern.erase(0, 1);
    }
    if (!pattern.empty() && isMulti(pattern.back())) {
        std::size_t escapes = 0;
        // An odd number of escapes before the last star makes it an ordinary character. With '^'
        // as the escape, "ab^*" has one, so the star stays; "ab^^*" has two, so the star is a
        // wildcard and is removed.
        for (std::size_t i = pattern.size() - 1; i > 0 && pattern[i - 1] == cs.escapeChar; --i) ++escapes;
        if (escapes % 2 == 0) {
            mayGoOn = true;
            pattern.pop_back();
        }
    }
    if (!anywhere) return finish(matchWindow(window, static_cast<std::size_t>(got), pattern, mayGoOn));
    // A leading star lets the match begin anywhere, so the window is read again one character
    // further on until the memo has no more text. For "*ab" and the memo "xxab", offsets 0 and 1
    // fail and 2 matches.
    for (std::size_t offset = 0; got > 0;) {
        if (matchWindow(window, static_cast<std::size_t>(got), pattern, mayGoOn)) return finish(true);
        ++offset;
        got = memoReader->readText(model_, memo, offset, window, kMemoWindow);
        if (got < 0) {
            model_.ShowEngineError(model_.engine.lastError);
            return finish(false);
        }
    }
    return finish(false);
}

// ---- the early check

std::int32_t CompiledQuery::EarlyFieldId(std::int32_t id) const {
    // Gives back the id if the field can become ready during reading, or -2 if it can't.
    // markFieldReady looks for field indices, so a -2 is never cleared and its condition is left
    // to the full evaluation.
    const FieldEntry* e = model_.GetFieldEntry(id);
    if (!e) return -2;
    if ((e->fieldFlags & (kFfPrevDepend | kFfTotalDerived | kFfPageDepend)) || e->isTotal()) return -2;
    // In a model with related tables, a field counts only if it belongs to slot 0 or to
    // kClassReport.
    if (hasRelatedTables_ && e->tableSlot != 0 && e->tableSlot != kClassReport) return -2;
    return id;
}

int CompiledQuery::buildNode(const std::uint8_t*& cursor) {
    const std::uint8_t* formEnd = form_.data() + form_.size();
    const std::size_t at = static_cast<std::size_t>(cursor - form_.data());
    // The operator is taken without masking the SQL edition's top bit, since the tree is built
    // only for the other edition.
    const std::uint8_t op = *cursor++;
    // The node is addressed by index all through: the recursion below appends to nodes_, and a
    // reference held across it could go stale.
    const int index = static_cast<int>(nodes_.size());
    nodes_.emplace_back();
    nodes_[static_cast<std::size_t>(index)].offset = at;
    const std::uint8_t* end = nullptr;
    if (op == kQueryAnd || op == kQueryOr || op == 9 || op == 10) {
        const std::size_t len = ReadCodeLength(cursor);
        end = std::min(cursor + len, formEnd);
    }
    if (op == kQueryAnd || op == kQueryOr) {
        // Kind 1 is AND, 2 is OR, and 0 stays for a condition. Children hang on child and are
        // chained by next in the order of the form, with -1 as the end.
        nodes_[static_cast<std::size_t>(index)].kind = op == kQueryAnd ? 1 : 2;
        int last = -1;
        while (cursor < end) {
            const int child = buildNode(cursor);
            if (last < 0)
                nodes_[static_cast<std::size_t>(index)].child = child;
            else
                nodes_[static_cast<std::size_t>(last)].next = child;
            last = child;
        }
        cursor = end;
        return index;
    }
    Dependency d;
    d.node = index;
    // A subject that isn't a field gets -2, so such a condition is never decided early.
    d.field1 = *cursor == kQueryField ? EarlyFieldId(idAt(cursor)) : -2;
    cursor += itemLength(cursor, formEnd);
    const std::uint8_t* values = cursor;
    // Here -1 means that the first value is no field and nothing more is waited for, while -2 is a
    // field that never becomes ready. That is why missing is 1 for the former and 2 for the
    // latter.
    d.field2 = itemLength(values, formEnd) == 5 && *values == kQueryField ? EarlyFieldId(idAt(values)) : -1;
    d.missing = d.field2 == -1 ? 1 : 2;
    if (!end) {
        end = values;
        for (int i = valueCount(op); i > 0; --i) end += itemLength(end, formEnd);
    }
    cursor = end;
    nodes_[static_cast<std::size_t>(index)].dependency = static_cast<int>(dependencies_.size());
    dependencies_.push_back(d);
    return index;
}

void CompiledQuery::BuildEarlyQueryTree() {
    nodes_.clear();
    dependencies_.clear();
    levelPoint_ = nullptr;
    root_ = -1;
    treeBuilt_ = false;
    if (form_.empty() || form_[0] == 0) return;
    // Has to be known before buildNode runs, because EarlyFieldId reads it for each condition.
    hasRelatedTables_ = false;
    for (int i = 0; i < kMaxTables; ++i)
        if (const TableSlot* t = model_.Slot(i); t && (t->parent || t->firstChild)) hasRelatedTables_ = true;
    const std::uint8_t* cursor = form_.data();
    root_ = buildNode(cursor);
    treeBuilt_ = true;
}

// Strikes a field off the conditions waiting for it. Returns whether any became ready, so that the
// caller knows to open a new level.
bool CompiledQuery::markFieldReady(std::int32_t index, const void* point) {
    bool some = false;
    for (Dependency& d : dependencies_) {
        // A condition that is ready keeps the level and the point it got first.
        if (d.missing <= 0) continue;
        if (d.field1 == index) {
            d.field1 = -1;
            --d.missing;
        }
        // Not an else: when a condition compares a field with itself, one call has to clear both
        // places and bring missing from 2 to 0.
        if (d.field2 == index) {
            d.field2 = -1;
            --d.missing;
        }
        if (d.missing == 0) {
            // The level places the condition in the order of reading; readyAt is the table slot or
            // calculation after which earlyCheck() can look at it.
            nodes_[static_cast<std::size_t>(d.node)].level = conditionLevel_;
            d.readyAt = point;
            some = true;
        }
    }
    return some;
}

void CompiledQuery::markTableFieldsReady(int slot) {
    TableSlot* t = model_.Slot(slot);
    if (!t) return;
    bool some = false;
    for (std::size_t i = 0; i < model_.fields.size(); ++i) {
        const FieldEntry& e = *model_.fields[i];
        if (e.tableSlot != slot || e.isTotal()) continue;
        if (e.fieldFlags & (kFfPrevDepend | kFfCalculation | kFfTotalDerived | kFfPageDepend)) continue;
        // The |= calls markFieldReady for each field, even after one has already returned true; a
        // short-circuit would leave the others waiting.
        some |= markFieldReady(static_cast<std::int32_t>(i), t);
    }
    // The flag marks the table as a point worth an early check. The level rises once for the whole
    // table, so all conditions it completes share one.
    if (some && !(t->fileFlags & kSfQueryEarly)) {
        t->fileFlags |= kSfQueryEarly;
        ++conditionLevel_;
    }
}

void CompiledQuery::markChainFieldsReady(FieldEntry* chain) {
    for (FieldEntry* e = chain; e; e = e->evalNext) {
        if ((e->fieldFlags & (kFfPrevDepend | kFfTotalDerived | kFfPageDepend)) || e->isTotal()) continue;
        // A calculation or duplicate has its value only when its own turn comes, so it is its own
        // point. A plain field stands for its table, whose fields become ready together.
        if (e->fieldFlags & (kFfDuplicate | kFfCalculation)) {
            if (markFieldReady(model_.GetFieldIndex(e), e)) {
                e->useFlags |= kUseQueryTestable;
                ++conditionLevel_;
            }
        } else if (e->tableSlot < kMaxTables) {
            markTableFieldsReady(e->tableSlot);
        }
    }
}

void CompiledQuery::AssignConditionLevels() {
    levelPoint_ = nullptr;
    // Marks from an earlier run are removed even if the early check is off, so none is left behind
    // for a query that no longer applies.
    for (int i = 0; i < kMaxTables; ++i)
        if (TableSlot* t = model_.Slot(i)) t->fileFlags &= ~static_cast<std::uint32_t>(kSfQueryEarly);
    for (auto& f : model_.fields) f->useFlags &= ~kUseQueryTestable;
    conditionLevel_ = 0;
    if (!treeBuilt_ || !earlyOn_) return;
    // This order must be the one in which a record's values are read: the early check treats a
    // condition as readable when its level isn't above that of the current point.
    markChainFieldsReady(model_.chains.tableFreeChain);
    model_.ResetRelationTreeWalk();
    for (TableSlot* t = model_.NextTableInRelationTree(); t; t = model_.NextTableInRelationTree()) {
        markTableFieldsReady(model_.SlotIndex(t));
        if (t->fieldChain >= 0) markChainFieldsReady(model_.GetFieldEntry(t->fieldChain));
    }
    markChainFieldsReady(model_.chains.afterTablesChain);
    conditionLevel_ = 0;
}

// Call once for each new record: a new stamp makes the stored results of the last one out of date
// without visiting the nodes. When the counter wraps to 0, the nodes are cleared and it goes on at
// 1, so that an old stamp can't pass for a current one.
void CompiledQuery::resetConditionTree() {
    if (++recordStamp_ == 0) {
        for (Node& n : nodes_) n.stamp = 0;
        recordStamp_ = 1;
    }
}

// Returns 1 for holds, -1 for fails and 0 for still open. An open result isn't stored, so the node
// is tried again at the next point.
int CompiledQuery::evaluateTree(int index) {
    // A condition: decided once a record, when its values are read.
    auto condition = [this](Node& n, int at) {
        // The fields of this condition come later in the record, so their buffers aren't looked at
        // yet.
        if (n.level > conditionLevel_) return 0;
        bool undecided = false;
        const bool r = evaluateEarly(at, undecided);
        // A value that is not plain (blank, not read...) decides nothing
        // early: the full evaluation compares it.
        if (undecided) return 0;
        return decide(n, r ? 1 : -1);
    };
    Node& n = nodes_[static_cast<std::size_t>(index)];
    if (const int state = stateOf(n); state != 0) return state;
    if (n.kind == 0) return condition(n, index);
    // One failing operand settles an AND, one holding operand an OR, even with others open. An AND
    // over 1, 0 and -1 is -1; over 1 and 0 it is 0; over 1 and 1 it is 1.
    const int decisive = n.kind == 1 ? -1 : 1;
    bool open = false;
    for (int c = n.child; c >= 0;) {
        Node& child = nodes_[static_cast<std::size_t>(c)];
        int r = stateOf(child);
        if (r == 0) r = child.kind == 0 ? condition(child, c) : evaluateTree(c);
        if (r == decisive) return decide(n, decisive);
        open |= r == 0;
        c = child.next;
    }
    if (open) return 0;
    return decide(n, -decisive);
}

// A result of -1 means that the record can be dropped now, 0 that nothing is settled yet, and 1
// that the query holds already. The point is the slot if one is given, otherwise the calculation.
int CompiledQuery::earlyCheck(const TableSlot* slot, const FieldEntry* calculation) {
    if (!treeBuilt_ || !earlyOn_ || root_ < 0) return 0;
    const void* point = slot ? static_cast<const void*>(slot) : static_cast<const void*>(calculation);
    // The level is looked up only when the point changes. Conditions made ready at one point have
    // the same level, so the first one found will do.
    if (point != levelPoint_) {
        levelPoint_ = point;
        levelAtPoint_ = 0;
        for (const Dependency& d : dependencies_)
            if (d.readyAt == point && d.missing == 0) {
                levelAtPoint_ = nodes_[static_cast<std::size_t>(d.node)].level;
                break;
            }
    }
    conditionLevel_ = levelAtPoint_;
    plainCharCompare_ = currentComparisonHooks().charCompare == &defaultCharCompare;
    const int r = evaluateTree(root_);
    if (r < 0) ++earlyRejections_;
    return r;
}

// ---- the early check's typed conditions

namespace {

// Copies the bytes because a constant stands right behind its one-byte tag and may not be aligned
// for its type.
template <class T>
T loadAt(const std::uint8_t* at) {
    T v;
    std::memcpy(&v, at, sizeof v);
    return v;
}

// A condition against one or two constants (7 and 8: a range).
template <class Compare>
bool holdsAgainst(std::uint8_t op, Compare compare) {
    // Operator 7 is inside the range, 8 outside, and both bounds belong to the range. For 10 to
    // 20, the value 20 compares as 0 with the upper bound, so 7 holds; 25 compares above it, so 8
    // holds; 5 is decided by the lower bound alone.
    if (op == 7 || op == 8) {
        if (compare(0) < 0) return op == 8;
        const int high = compare(1);
        return op == 7 ? high <= 0 : high > 0;
    }
    return holds(op, compare(0));
}

}  // namespace

// Picks a shortcut for a condition by the subject's type and the kind of its constants. Whatever
// doesn't fit keeps the kind Form and is evaluated from the byte form.
CompiledQuery::TypedCondition CompiledQuery::typedCondition(const Node& node) {
    TypedCondition t;
    const ConditionShape& shape = conditionShape(node.offset);
    const std::uint8_t op = form_[node.offset];
    if (!shape.hasSubject) return t;
    const FieldEntry* subject = model_.GetFieldEntry(shape.subject);
    if (!subject || subject->isMemo()) return t;
    const std::uint8_t* values = form_.data() + shape.values;
    const std::uint8_t* end = form_.data() + shape.end;
    const int constants = op == 7 || op == 8 ? 2 : 1;
    // Constants of one kind and size, in their operators' places.
    auto constantsOf = [&](std::uint8_t tag, std::size_t size) {
        // Each constant must have the expected tag and exact size, because the loads below compute
        // their places from that size instead of walking the items.
        if (op < 1 || op > 8) return false;
        const std::uint8_t* item = values;
        for (int i = 0; i < constants; ++i, item += size)
            if (item + size > end || *item != tag || itemLength(item, end) != size) return false;
        return true;
    };
    t.op = op;
    // The pointer is kept and used for each record without a new look-up, so the field entry has
    // to live as long as this compiled query.
    t.subject = subject;
    if (subject->valueType() == kFfNumeric && constantsOf(kQueryNumber, 9)) {
        // A number item is one tag byte and eight bytes of double, so the two bounds of a range
        // are loaded from offsets 1 and 10.
        for (int i = 0; i < constants; ++i) t.number[i] = loadAt<double>(values + 9 * i + 1);
        t.kind = TypedCondition::Kind::Number;
    } else if (subject->valueType() == kFfDate && constantsOf(kQueryDate, 5)) {
        t.kind = TypedCondition::Kind::Date;
        for (int i = 0; i < constants; ++i) {
            // A date item is five bytes, which puts the bounds at offsets 1 and 6. One unsuitable
            // bound sends the whole condition back to the general path.
            t.day[i] = loadAt<std::int32_t>(values + 5 * i + 1);
            // Blank constants and date patterns take the general compare.
            if (t.day[i] == kBlankDate || isDatePattern(t.day[i])) t.kind = TypedCondition::Kind::Form;
        }
    } else if (subject->valueType() == 0 && (op == 9 || op == 10)) {
        if (preparedList(values, end)) {
            t.index = listAt_[shape.values];
            t.kind = TypedCondition::Kind::TextList;
        }
    } else if (subject->valueType() == 0 && (op == kQueryMatches || op == kQueryNotMatches) && shape.firstLength > 0 &&
               *values == kQueryText) {
        const PreparedText& p = preparedConstant(values);
        if (p.literal || p.starsOnly) {
            t.index = textAt_[shape.values];
            t.kind = TypedCondition::Kind::TextPattern;
        }
    }
    return t;
}

// typed_ runs parallel to nodes_, with an empty entry for each AND and OR, so a node's index
// serves for both.
void CompiledQuery::compileTypedConditions() {
    typed_.clear();
    for (const Node& n : nodes_) typed_.push_back(n.kind == 0 ? typedCondition(n) : TypedCondition{});
    putCheapConditionsFirst();
}

// Moves number and date conditions to the front of their group, so that a cheap one may settle it
// before texts are touched. The result of an AND or OR doesn't depend on the order, and the byte
// form stays as it is.
void CompiledQuery::putCheapConditionsFirst() {
    auto cheap = [this](int c) {
        const TypedCondition::Kind k = typed_[static_cast<std::size_t>(c)].kind;
        return k == TypedCondition::Kind::Number || k == TypedCondition::Kind::Date;
    };
    std::vector<int> children;
    for (Node& n : nodes_) {
        if (n.kind == 0) continue;
        children.clear();
        for (int c = n.child; c >= 0; c = nodes_[static_cast<std::size_t>(c)].next) children.push_back(c);
        std::stable_partition(children.begin(), children.end(), cheap);
        n.child = -1;
        // Linked from the last to the first, each node pointing to the one handled before. If 5 is
        // the cheap one among 3, 5 and 8, the order becomes 5, 3, 8: 8 ends the chain, 3 points to
        // 8, 5 to 3, and child is 5.
        for (auto c = children.rbegin(); c != children.rend(); ++c) {
            nodes_[static_cast<std::size_t>(*c)].next = n.child;
            n.child = *c;
        }
    }
}

// Evaluates one condition node by its typed shortcut and falls back on evaluateNode for the rest.
// It reads the subject's buffer, so the caller must have checked the node's level.
bool CompiledQuery::evaluateEarly(int n, bool& undecided) {
    static const TypedCondition kForm;
    const TypedCondition& t = static_cast<std::size_t>(n) < typed_.size() ? typed_[static_cast<std::size_t>(n)] : kForm;
    const FieldEntry* subject = t.subject;
    if (t.kind != TypedCondition::Kind::Form && subject->value) {
        // The same rule as in evaluateNode, needed here because the shortcuts below return without
        // going through it.
        if (subject->valueState & kNotPlain) {
            undecided = true;
            return false;
        }
        const std::uint8_t* value = subject->value;
        switch (t.kind) {
        case TypedCondition::Kind::Number: {
            const double v = loadAt<double>(value);
            return holdsAgainst(t.op, [&](int i) { return CompareNumbers(model_.compare, v, t.number[i]); });
        }
        case TypedCondition::Kind::Date: {
            const std::int32_t day = loadAt<std::int32_t>(value);
            // A blank date sorts before every date.
            return holdsAgainst(t.op, [&](int i) {
                if (day == kBlankDate) return -1;
                return day == t.day[i] ? 0 : (day < t.day[i] ? -1 : 1);
            });
        }
        default: break;
        }
        // Texts: the value without trailing blanks, each character mapped
        // as it is read (space dots to blanks, the case folded) instead of
        // being copied first.
        const ComparisonSettings& cs = comparisonSettings();
        const auto dot = static_cast<char>(model_.compare.spaceDotChar);
        const bool folded = cs.caseInsensitive;
        // The tables are rebuilt only when the space dot or the case setting differs from those
        // they were made for, so a change between records is picked up.
        if (textMapDot_ != static_cast<int>(static_cast<unsigned char>(dot)) ||
            textMapFolded_ != static_cast<int>(folded)) {
            textMapDot_ = static_cast<unsigned char>(dot);
            textMapFolded_ = folded;
            for (int c = 0; c < 256; ++c) {
                // Byte 0 keeps its value, since a space dot of 0 means there is none. With '.' as
                // the dot and folding on, '.' maps to a blank and 'A' to 'a'.
                unsigned char m = c == textMapDot_ && c != 0 ? ' ' : static_cast<unsigned char>(c);
                if (folded) m = codepage::toLower(m);
                textMap_[static_cast<std::size_t>(c)] = static_cast<char>(m);
                const char one = static_cast<char>(c);
                // Asks the trimming function itself about each byte, so the early path cuts the
                // same trailing characters as prepareText does.
                trailing_[static_cast<std::size_t>(c)] =
                    c != 0 && spacedot::trimmedLength(std::string_view(&one, 1), textMapDot_) == 0;
            }
        }
        const std::string_view raw(subject->textValue());
        std::size_t length = raw.size();
        // Fixed-width fields end in runs of blanks: eight at a time first.
        static constexpr char kEightBlanks[8] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
        while (length >= 8 && std::memcmp(raw.data() + length - 8, kEightBlanks, 8) == 0) length -= 8;
        while (length > 0 && trailing_[static_cast<unsigned char>(raw[length - 1])]) --length;
        const std::string_view text = raw.substr(0, length);
        const char* table = textMap_.data();
        auto map = [table](char c) { return table[static_cast<unsigned char>(c)]; };
        // The default character compare is one to one: the shortcuts hold.
        if (plainCharCompare_) {
            if (t.kind == TypedCondition::Kind::TextList) {
                const PreparedList& list = lists_[static_cast<std::size_t>(t.index)];
                // A set folded under another setting can't be compared with this table's output,
                // so the condition goes on to the general evaluation.
                if (list.folded == folded) {
                    const bool found = list.texts.containsMapped(text, map);
                    return t.op == 9 ? found : !found;
                }
            } else if (const PreparedText& p = texts_[static_cast<std::size_t>(t.index)];
                       p.starsOnly && !p.literal && p.folded == folded) {
                const bool m = runsMatchMapped(p.runs, p.leadingStar, p.trailingStar, text, map);
                return t.op == kQueryMatches ? m : !m;
            }
        }
    }
    // Reached by Form conditions, by subjects without a value, by literal patterns and by texts
    // under another character compare. Passing early as true lets evaluateNode report a value that
    // isn't plain as undecided.
    const std::uint8_t* cursor = form_.data() + nodes_[static_cast<std::size_t>(n)].offset;
    return evaluateNode(cursor, true, undecided);
}

}  // namespace kz
