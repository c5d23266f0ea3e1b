/*
 * Reads, writes, checks and converts the byte code of a record query. QueryOpLength gives the
 * length of the item at the front of a span, and the loops here step from item to item by it,
 * taking 0 as an item cut short. QueryCodeReader splits the code into conditions and
 * QueryItemReader splits a condition's values into items, both as views into the caller's bytes,
 * while QueryCodeWriter appends the same items. ConvertQueryCode changes field references between
 * their 5-byte form and the file form's 3 bytes. The last functions go over existing code to
 * renumber fields, replace space dots or look for a field.
 */
#include "model/query_code.h"

#include <cstring>

#include "model/composite.h"
#include "services/calendar.h"

namespace kz {

namespace {

// Items lie at arbitrary offsets, so the value is copied out instead of read through a cast
// pointer. A value that does not fit whole comes back as zero, never half read.
template <typename T>
T readAt(std::span<const std::uint8_t> bytes, std::size_t offset) {
    T v{};
    if (offset + sizeof v <= bytes.size()) std::memcpy(&v, bytes.data() + offset, sizeof v);
    return v;
}

// The leads allowed among a condition's values. QueryCodeReader::next refuses other bytes before
// the end mark, so a new kind of value needs its lead here and its length in QueryOpLength, which
// would otherwise count it as one byte.
bool isValueLead(std::uint8_t b) {
    switch (b) {
    case kQueryField:
    case kQueryText:
    case kQueryMemo:
    case kQueryNumber:
    case kQueryDate:
    case kQueryLogical:
    case kQueryDateTime:
    case kQueryTime: return true;
    default: return false;
    }
}

}  // namespace

// The length includes the lead byte: a field is 1 + 4 = 5, a date with time 1 + 4 + 8 = 13. Leads
// without a case, such as brackets and connectives, are one byte long. The result is 0 when
// nothing is left or the item runs past the end, and a caller must stop there or it would loop in
// place.
std::size_t QueryOpLength(std::span<const std::uint8_t> rest) {
    if (rest.empty()) return 0;
    std::size_t n;
    switch (rest[0]) {
    case kQueryField:
    case kQueryDate: n = 5; break;
    case kQueryNumber:
    case kQueryTime: n = 9; break;
    case kQueryLogical: n = 2; break;
    case kQueryDateTime: n = 13; break;
    case kQueryText:
    case kQueryMemo: {
        // A text ends at its zero byte, which counts too: lead, A, B, 0 has the zero at index 3
        // and gives 4.
        const void* zero = std::memchr(rest.data() + 1, 0, rest.size() - 1);
        if (!zero) return 0;
        return static_cast<std::size_t>(static_cast<const std::uint8_t*>(zero) - rest.data()) + 1;
    }
    default: n = 1; break;
    }
    return n <= rest.size() ? n : 0;
}

// Code over the limit is refused before the move, so the bytes held until then stay.
bool QueryCode::assign(std::vector<std::uint8_t> bytes) {
    if (bytes.size() > kMaxQueryCodeLength) return false;
    bytes_ = std::move(bytes);
    return true;
}

std::int32_t QueryItem::fieldId() const { return readAt<std::int32_t>(payload, 0); }
std::string_view QueryItem::text() const { return {reinterpret_cast<const char*>(payload.data()), payload.size()}; }
double QueryItem::number() const { return readAt<double>(payload, 0); }
std::int32_t QueryItem::dateWord() const { return readAt<std::int32_t>(payload, 0); }
bool QueryItem::logical() const { return !payload.empty() && payload[0] != 0; }
// A date with time holds its 4-byte date word first, so the time starts at offset 4; dateWord
// reads offset 0 for both kinds of date.
double QueryItem::time() const { return readAt<double>(payload, lead == kQueryDateTime ? 4 : 0); }

// Compared unsigned, so a negative id cannot pass as a small field position: -1 becomes 0xFFFFFFFF
// and counts as a special id.
bool QueryCodeReader::validId(std::int32_t id) const {
    const auto u = static_cast<std::uint32_t>(id);
    return u < fieldCount_ || u >= kFirstSpecialFieldId;
}

// False means either the end of the code or an error; only malformed() tells them apart, and after
// an error each further call fails too. On an error out may be partly filled.
bool QueryCodeReader::next(QueryCondition& out) {
    if (malformed_) return false;
    auto fail = [&] {
        malformed_ = true;
        return false;
    };
    // Zero bytes between conditions (and the final one) are skipped.
    while (pos_ < code_.size() && code_[pos_] == 0) ++pos_;
    if (pos_ >= code_.size()) return false;

    out = QueryCondition();
    if (code_[pos_] == kQueryAnd || code_[pos_] == kQueryOr) {
        out.connective = code_[pos_] == kQueryAnd ? 1 : 2;
        ++pos_;
    }
    while (pos_ < code_.size() && code_[pos_] == kQueryOpen) {
        ++out.openBrackets;
        ++pos_;
    }
    // Six bytes are the least a condition needs here: the field lead, four bytes of id and the
    // operator at offset 5.
    if (pos_ + 6 > code_.size() || code_[pos_] != kQueryField) return fail();
    out.fieldId = readAt<std::int32_t>(code_, pos_ + 1);
    out.op = code_[pos_ + 5];
    pos_ += 6;
    if (!validId(out.fieldId) || out.op == 0 || out.op > kLastQueryOperator) return fail();

    const std::size_t itemsStart = pos_;
    // Stepping by whole items keeps a byte inside a text or number from being taken for the end
    // mark. The list may be empty.
    for (;;) {
        if (pos_ >= code_.size()) return fail();  // no end mark
        const std::uint8_t lead = code_[pos_];
        if (lead == kQueryEnd) break;
        if (!isValueLead(lead)) return fail();
        const std::size_t n = QueryOpLength(code_.subspan(pos_));
        if (n == 0) return fail();
        if (lead == kQueryField && !validId(readAt<std::int32_t>(code_, pos_ + 1))) return fail();
        pos_ += n;
    }
    // A view without the end mark, valid only as long as the code's bytes are.
    out.items = code_.subspan(itemsStart, pos_ - itemsStart);
    ++pos_;  // the end mark
    while (pos_ < code_.size() && code_[pos_] == kQueryClose) {
        ++out.closeBrackets;
        ++pos_;
    }
    return true;
}

bool QueryItemReader::next(QueryItem& out) {
    if (pos_ >= items_.size()) return false;
    const std::size_t n = QueryOpLength(items_.subspan(pos_));
    if (n == 0) return false;
    out.lead = items_[pos_];
    const bool text = out.lead == kQueryText || out.lead == kQueryMemo;
    // The payload drops the lead and, for a text, the closing zero: a text item of 4 bytes leaves
    // 2, a number item of 9 leaves 8.
    out.payload = items_.subspan(pos_ + 1, n - 1 - (text ? 1 : 0));
    pos_ += n;
    return true;
}

// Reads to the end just for the reader's verdict. Empty code counts as well formed.
bool isWellFormedQueryCode(std::span<const std::uint8_t> code, std::uint32_t fieldCount) {
    QueryCodeReader r(code, fieldCount);
    QueryCondition c;
    while (r.next(c)) {}
    return !r.malformed();
}

// One more than the number of connectives, so code that is not empty gives at least 1. A
// connective's byte value inside a text or number is stepped over, not counted; an item cut short
// ends the count with what was found so far.
int CountQueryConditions(std::span<const std::uint8_t> code) {
    if (code.empty()) return 0;
    int count = 1;
    for (std::size_t pos = 0; pos < code.size();) {
        const std::size_t n = QueryOpLength(code.subspan(pos));
        if (n == 0) break;
        if (code[pos] == kQueryAnd || code[pos] == kQueryOr) ++count;
        pos += n;
    }
    return count;
}

// Picks a quote that occurs in none of the text constants, trying the edition's own first. If one
// text holds a double quote and another an apostrophe, the answer is Brackets; if all three kinds
// occur, it falls back to the first choice, as it does for empty or malformed code.
QueryQuote QueryQuoteString(std::span<const std::uint8_t> code, std::uint32_t fieldCount, bool sqlEdition) {
    const QueryQuote first = sqlEdition ? QueryQuote::Apostrophe : QueryQuote::DoubleQuote;
    if (code.empty() || !isWellFormedQueryCode(code, fieldCount)) return first;
    bool doubleQuote = false, apostrophe = false, bracket = false;
    QueryCodeReader r(code, fieldCount);
    QueryCondition c;
    while (r.next(c)) {
        QueryItemReader items(c.items);
        QueryItem item;
        while (items.next(item)) {
            if (item.lead != kQueryText && item.lead != kQueryMemo) continue;
            const std::string_view t = item.text();
            doubleQuote |= t.find('"') != std::string_view::npos;
            apostrophe |= t.find('\'') != std::string_view::npos;
            bracket |= t.find_first_of("[]") != std::string_view::npos;
        }
    }
    if (sqlEdition) {
        if (!apostrophe) return QueryQuote::Apostrophe;
        if (!doubleQuote) return QueryQuote::DoubleQuote;
        if (!bracket) return QueryQuote::Brackets;
        return QueryQuote::Apostrophe;
    }
    if (!doubleQuote) return QueryQuote::DoubleQuote;
    if (!apostrophe) return QueryQuote::Apostrophe;
    if (!bracket) return QueryQuote::Brackets;
    return QueryQuote::DoubleQuote;
}

// Both the condition's own field and the fields it is compared with count. A negative id, or one
// without an entry, is not computed.
bool QueryUsesComputedFields(const CKzComposite& model, std::span<const std::uint8_t> code) {
    auto computed = [&](std::int32_t id) {
        const FieldEntry* e = id >= 0 ? model.GetFieldEntry(id) : nullptr;
        return e && ((e->fieldFlags & (kFfCalculation | kFfUserDefined | kFfTotalDerived)) || e->isTotal());
    };
    QueryCodeReader r(code, model.fieldCount());
    QueryCondition c;
    while (r.next(c)) {
        if (computed(c.fieldId)) return true;
        QueryItemReader items(c.items);
        QueryItem item;
        while (items.next(item))
            if (item.lead == kQueryField && computed(item.fieldId())) return true;
    }
    return false;
}

// Low byte first: 0x0102 is written as 02 01 00 00. readAt copies in the machine's own order, so
// the two agree on a little-endian machine.
void QueryCodeWriter::put32(std::uint32_t v) {
    for (int i = 0; i < 4; ++i) put(static_cast<std::uint8_t>(v >> (8 * i)));
}

void QueryCodeWriter::putDouble(double v) {
    std::uint8_t b[8];
    std::memcpy(b, &v, 8);
    bytes_.insert(bytes_.end(), b, b + 8);
}

void QueryCodeWriter::openBrackets(int count) {
    for (int i = 0; i < count; ++i) put(kQueryOpen);
}

void QueryCodeWriter::closeBrackets(int count) {
    for (int i = 0; i < count; ++i) put(kQueryClose);
}

void QueryCodeWriter::field(std::int32_t id) {
    put(kQueryField);
    put32(static_cast<std::uint32_t>(id));
}

// The text is cut at its first zero byte, since a reader would end the item there and take the
// rest for further items.
void QueryCodeWriter::text(std::string_view text, bool memo) {
    put(memo ? kQueryMemo : kQueryText);
    const std::size_t n = text.find('\0');
    const std::string_view t = n == std::string_view::npos ? text : text.substr(0, n);
    bytes_.insert(bytes_.end(), t.begin(), t.end());
    put(0);
}

void QueryCodeWriter::number(double value) {
    put(kQueryNumber);
    putDouble(value);
}

void QueryCodeWriter::date(std::int32_t word) {
    put(kQueryDate);
    put32(static_cast<std::uint32_t>(word));
}

void QueryCodeWriter::logical(bool value) {
    put(kQueryLogical);
    put(value ? 1 : 0);
}

void QueryCodeWriter::dateTime(std::int32_t word, double time) {
    put(kQueryDateTime);
    put32(static_cast<std::uint32_t>(word));
    putDouble(time);
}

void QueryCodeWriter::time(double value) {
    put(kQueryTime);
    putDouble(value);
}

// A time field gets a number item here, not a time item, so both numeric and time blanks are 9
// bytes.
void WriteEmptyQueryValue(QueryCodeWriter& w, std::uint32_t valueType) {
    switch (valueType & kFfTypeMask) {
    case kFfMemo: w.text({}, true); break;
    case kFfNumeric:
    case kFfTime: w.number(blankNumber()); break;
    case kFfLogical: w.logical(false); break;
    case kFfDate: w.date(kQueryBlankDate); break;
    case kFfDateTime: w.dateTime(kQueryBlankDate, blankNumber()); break;
    default: w.text({}, false); break;
    }
}

// Measured by writing the value to a scratch writer, so it cannot drift from WriteEmptyQueryValue:
// an empty text gives 2, the lead and the zero.
std::size_t EmptyQueryValueSize(std::uint32_t valueType) {
    QueryCodeWriter w;
    WriteEmptyQueryValue(w, valueType);
    return w.size();
}

// ---- the report-file form and the walks

namespace {

// The length of an item of code in the given form (field references are 3
// bytes in the file form); 0 when it is cut short.
std::size_t itemLength(std::span<const std::uint8_t> rest, QueryForm form) {
    if (form == QueryForm::File && !rest.empty() && rest[0] == kQueryField) return rest.size() >= 3 ? 3 : 0;
    return QueryOpLength(rest);
}

}  // namespace

// The size after conversion to the other form. A field, operator, number and end mark take 5 + 1 +
// 9 + 1 = 16 bytes in memory and 14 in the file form. Empty code and code cut short give 0.
std::size_t QueryCodeFileSize(std::span<const std::uint8_t> code, QueryForm from) {
    std::size_t size = 0;
    for (std::size_t pos = 0; pos < code.size();) {
        const std::size_t n = itemLength(code.subspan(pos), from);
        if (n == 0) return 0;
        size += code[pos] == kQueryField ? (from == QueryForm::File ? 5 : 3) : n;
        pos += n;
    }
    return size;
}

// out is cleared first and is empty after any error, so code must not be a view into it.
QueryConvertError ConvertQueryCode(std::span<const std::uint8_t> code, QueryForm from, std::vector<std::uint8_t>& out) {
    out.clear();
    if (code.empty()) return QueryConvertError::Malformed;
    out.reserve(QueryCodeFileSize(code, from));
    for (std::size_t pos = 0; pos < code.size();) {
        const std::size_t n = itemLength(code.subspan(pos), from);
        if (n == 0) {
            out.clear();
            return QueryConvertError::Malformed;
        }
        if (code[pos] != kQueryField) {
            out.insert(out.end(), code.begin() + static_cast<std::ptrdiff_t>(pos),
                       code.begin() + static_cast<std::ptrdiff_t>(pos + n));
        } else if (from == QueryForm::File) {
            // The file form holds the number low byte first: bytes 44 and 1 give 44 + 256 = 300,
            // written out as 44, 1, 0, 0.
            const std::uint32_t number = code[pos + 1] | (static_cast<std::uint32_t>(code[pos + 2]) << 8);
            out.push_back(kQueryField);
            for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(number >> (8 * i)));
        } else {
            const std::uint32_t id = readAt<std::uint32_t>(code, pos + 1);
            // Field positions above 16 bits have no file form: refused, not cut.
            if (id > 0xFFFFu && id < kFirstSpecialFieldId) {
                out.clear();
                return QueryConvertError::FieldTooHigh;
            }
            out.push_back(kQueryField);
            out.push_back(static_cast<std::uint8_t>(id));
            out.push_back(static_cast<std::uint8_t>(id >> 8));
        }
        pos += n;
    }
    return QueryConvertError::None;
}

// Lengths below 128 take one byte. Otherwise the low seven bits are the high part and a second
// byte follows: 0x81, 0x2C is 1 * 256 + 44 = 300, and 32767 is the most. The cursor moves past
// what was read; nothing checks for an end, so the caller must have the bytes there.
std::size_t ReadCodeLength(const std::uint8_t*& cursor) {
    const std::uint8_t first = *cursor++;
    if (first < 128) return first;
    return static_cast<std::size_t>(first & 0x7F) * 256 + *cursor++;
}

// Special ids are let through before the sign test, as they may be negative when signed. An id
// outside the table is answered with -1, the mark of a lost field, and the result is false if the
// walk reports a loss.
bool RemapQueryFields(std::span<std::uint8_t> code, const std::vector<int>& storedToCurrent) {
    const bool lost = WalkQueryFields(code, [&](std::int32_t id) -> std::int32_t {
        if (static_cast<std::uint32_t>(id) >= kFirstSpecialFieldId) return id;
        if (id < 0 || static_cast<std::size_t>(id) >= storedToCurrent.size()) return -1;
        return storedToCurrent[static_cast<std::size_t>(id)];
    });
    return !lost;
}

// With field 3 deleted, 2 stays, 4 becomes 3 and 3 itself becomes -1. The walk's report of lost
// fields is not passed on.
void RenumberQueryFields(std::span<std::uint8_t> code, std::int32_t deleted) {
    WalkQueryFields(code, [&](std::int32_t id) -> std::int32_t {
        if (static_cast<std::uint32_t>(id) >= kFirstSpecialFieldId) return id;
        if (id == deleted) return -1;
        return id > deleted ? id - 1 : id;
    });
}

// Only the characters of text items change, one byte for one, so item lengths hold and a number
// that happens to contain the dot's byte is left alone. An item cut short ends the walk, with
// earlier texts already changed.
void ConvertQuerySpaceDots(std::span<std::uint8_t> code, unsigned char spaceDot) {
    if (spaceDot == 0 || spaceDot == ' ') return;
    for (std::size_t pos = 0; pos < code.size();) {
        const std::size_t n = QueryOpLength(code.subspan(pos));
        if (n == 0) return;
        if (code[pos] == kQueryText || code[pos] == kQueryMemo)
            for (std::size_t i = pos + 1; i + 1 < pos + n; ++i)
                if (code[i] == spaceDot) code[i] = ' ';
        pos += n;
    }
}

bool CodeRefersToField(std::span<const std::uint8_t> code, std::int32_t fieldIndex) {
    bool found = false;
    // The callback returns nothing and so cannot end the visit at a match; |= keeps a later field
    // from undoing it.
    VisitQueryFields(code, [&](std::int32_t id) { found |= id == fieldIndex; });
    return found;
}

}  // namespace kz
