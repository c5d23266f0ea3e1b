#pragma once
// Stored query code: the byte string in which the record model keeps a
// report's query. It is a sequence of conditions ended by a byte 0; each
// condition is an optional connective (and / or), opening brackets, the
// field (0x20 and its 32-bit id), the operator, value items, the end mark
// 0x2A and closing brackets. The code comes from report files, so every
// walk here is bounded by its length and checks what it reads: an item cut
// short, an unknown lead byte, a missing end mark or a field id that is
// neither in the field list nor one of the record model's special ids
// makes the code malformed, never read past.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>
#include <vector>

namespace kz {

class CKzComposite;

// Lead bytes.
inline constexpr std::uint8_t kQueryAnd = 0x18;
inline constexpr std::uint8_t kQueryOr = 0x19;
inline constexpr std::uint8_t kQueryOpen = 0x28;      // '('
inline constexpr std::uint8_t kQueryClose = 0x29;     // ')'
inline constexpr std::uint8_t kQueryField = 0x20;     // ' ' and a field id
inline constexpr std::uint8_t kQueryText = 0x22;      // '"' and a zero-ended text
inline constexpr std::uint8_t kQueryNumber = 0x23;    // '#' and a double
inline constexpr std::uint8_t kQueryDate = 0x24;      // '$' and a date word
inline constexpr std::uint8_t kQueryLogical = 0x25;   // '%' and a byte
inline constexpr std::uint8_t kQueryMemo = 0x26;      // '&' and a zero-ended text
inline constexpr std::uint8_t kQueryEnd = 0x2A;       // '*'
inline constexpr std::uint8_t kQueryDateTime = 0x30;  // '0', a date word and a time double
inline constexpr std::uint8_t kQueryTime = 0x31;      // '1' and a time double

// The longest code: its length is kept in 16 bits.
inline constexpr std::size_t kMaxQueryCodeLength = 65535;
// Field ids from here up (as unsigned) are the record model's own: -1 is
// the unknown field.
inline constexpr std::uint32_t kFirstSpecialFieldId = 0xFFFFFF00u;
// The blank date word.
inline constexpr std::int32_t kQueryBlankDate = static_cast<std::int32_t>(0x80000001u);
// Date words at and above this (as unsigned) are partial dates.
inline constexpr std::uint32_t kFirstPartialDateWord = 0x800001FEu;
// The operators a condition may carry (11 to 14 in the SQL edition).
inline constexpr std::uint8_t kLastQueryOperator = 14;

// A report's stored query code in the record model's form (32-bit field
// ids); empty when the report has no query. Its length always fits the 16
// bits it is kept in: longer code is refused, never cut.
class QueryCode {
public:
    QueryCode() = default;
    bool empty() const { return bytes_.empty(); }
    std::size_t length() const { return bytes_.size(); }
    std::span<const std::uint8_t> bytes() const { return bytes_; }
    operator std::span<const std::uint8_t>() const { return bytes_; }
    // Takes new code; false (and the old code kept) when it is too long.
    bool assign(std::vector<std::uint8_t> bytes);
    void clear() { bytes_.clear(); }
    bool operator==(const QueryCode&) const = default;

private:
    std::vector<std::uint8_t> bytes_;
};

// QueryOpLength: the length of the item at the start of `rest`, by its lead
// byte: 5 for a field or a date, 9 for a number or a time, 2 for a logical,
// 13 for a date-time, the lead, text and terminator for a text, 1 for any
// other byte; 0 when the item is cut short.
std::size_t QueryOpLength(std::span<const std::uint8_t> rest);

// One value item.
struct QueryItem {
    std::uint8_t lead = 0;
    std::span<const std::uint8_t> payload;  // the bytes after the lead (a text without its terminator)

    std::int32_t fieldId() const;  // a field operand
    std::string_view text() const;
    double number() const;          // a number
    std::int32_t dateWord() const;  // a date or a date-time
    bool logical() const;
    double time() const;  // a time, or the time of a date-time
};

// One condition.
struct QueryCondition {
    int connective = 0;  // 0 none, 1 and, 2 or
    int openBrackets = 0;
    std::int32_t fieldId = -1;
    std::uint8_t op = 0;
    std::span<const std::uint8_t> items;  // the value items, without the end mark
    int closeBrackets = 0;
};

// Walks stored code condition by condition.
class QueryCodeReader {
public:
    // fieldCount: the size of the field list the ids must index.
    QueryCodeReader(std::span<const std::uint8_t> code, std::uint32_t fieldCount)
        : code_(code), fieldCount_(fieldCount) {}
    // The next condition; false at the end, or at a malformed condition.
    bool next(QueryCondition& out);
    bool malformed() const { return malformed_; }

private:
    bool validId(std::int32_t id) const;
    std::span<const std::uint8_t> code_;
    std::size_t pos_ = 0;
    std::uint32_t fieldCount_;
    bool malformed_ = false;
};

// Walks the value items of a condition (already checked by the reader).
class QueryItemReader {
public:
    explicit QueryItemReader(std::span<const std::uint8_t> items) : items_(items) {}
    bool next(QueryItem& out);

private:
    std::span<const std::uint8_t> items_;
    std::size_t pos_ = 0;
};

// Whether the whole code reads (no code at all reads).
bool isWellFormedQueryCode(std::span<const std::uint8_t> code, std::uint32_t fieldCount);

// CountQueryConditions: 0 without code; else 1 and one more for every
// connective met stepping over the code item by item.
int CountQueryConditions(std::span<const std::uint8_t> code);

// How string values are quoted when a query is shown as text.
enum class QueryQuote { DoubleQuote, Apostrophe, Brackets };
// QueryQuoteString: the double quote unless some string value holds one,
// then the apostrophe unless one holds that, then square brackets unless
// one holds a bracket, else the double quote; the SQL edition prefers the
// apostrophe. Malformed or absent code: the edition's first choice.
QueryQuote QueryQuoteString(std::span<const std::uint8_t> code, std::uint32_t fieldCount, bool sqlEdition);

// QueryUsesComputedFields: whether a condition or a value names a
// calculated, total or total-derived field.
bool QueryUsesComputedFields(const CKzComposite& model, std::span<const std::uint8_t> code);

// Builds stored code. Writing past kMaxQueryCodeLength marks it too long;
// such code is refused, never cut.
class QueryCodeWriter {
public:
    void connective(bool orJoin) { put(orJoin ? kQueryOr : kQueryAnd); }
    void openBrackets(int count);
    void field(std::int32_t id);
    void op(std::uint8_t code) { put(code); }
    void fieldOperand(std::int32_t id) { field(id); }
    void text(std::string_view text, bool memo);
    void number(double value);
    void date(std::int32_t word);
    void logical(bool value);
    void dateTime(std::int32_t word, double time);
    void time(double value);
    void end() { put(kQueryEnd); }
    void closeBrackets(int count);
    // The final byte 0.
    void finish() { put(0); }

    std::size_t size() const { return bytes_.size(); }
    bool tooLong() const { return bytes_.size() > kMaxQueryCodeLength; }
    const std::vector<std::uint8_t>& bytes() const { return bytes_; }
    std::vector<std::uint8_t> take() { return std::move(bytes_); }

private:
    void put(std::uint8_t b) { bytes_.push_back(b); }
    void put32(std::uint32_t v);
    void putDouble(double v);
    std::vector<std::uint8_t> bytes_;
};

// WriteEmptyQueryValue: the empty value of a field of the value type (the
// field entry's type bits): an empty text (a memo's with its own lead), the
// blank number for numbers and times, false, the blank date, or the blank
// date and time of a date-time.
void WriteEmptyQueryValue(QueryCodeWriter& w, std::uint32_t valueType);
// EmptyQueryValueSize: the bytes WriteEmptyQueryValue writes.
std::size_t EmptyQueryValueSize(std::uint32_t valueType);

}  // namespace kz

namespace kz {

// ---- the report-file form and the walks over field references

// Which way a conversion reads: the file form keeps field references in 3
// bytes (0x20 and a 16-bit number), the record model's form in 5.
enum class QueryForm { Memory, File };

// QueryCodeFileSize: the size the code has after conversion from `from`
// into the other form; 0 for no code (or code cut short).
std::size_t QueryCodeFileSize(std::span<const std::uint8_t> code, QueryForm from);

// Why a conversion gave no code.
enum class QueryConvertError { None, Malformed, FieldTooHigh };

// ConvertQueryCode: the code in the other form, item by item. From the file
// form each 16-bit number is widened (zero-extended); into it each id is
// kept in 16 bits - an id above 65,535 that is a field of the list cannot
// be, and the conversion is refused (FieldTooHigh) rather than cut.
QueryConvertError ConvertQueryCode(std::span<const std::uint8_t> code, QueryForm from, std::vector<std::uint8_t>& out);

// ReadCodeLength: the length prefix of the evaluation form (one byte below
// 128, else two: (first & 0x7F) * 256 + second); moves the cursor past it.
std::size_t ReadCodeLength(const std::uint8_t*& cursor);

// WalkQueryFields: calls `routine` with every field id of the code (subject
// and values alike) in order and writes its answer back. Answers true when
// some new id is -1.
template <typename Routine>
bool WalkQueryFields(std::span<std::uint8_t> code, Routine&& routine);
// The same, reading only.
template <typename Visit>
void VisitQueryFields(std::span<const std::uint8_t> code, Visit&& visit);

// RemapQueryFields: stored field numbers (as written at the save) become
// current positions: storedToCurrent[number], or -1 for a field gone (or a
// number outside the map). Ids of the record model's own (from 0xFFFFFF00)
// are left alone. True when every reference was found.
bool RemapQueryFields(std::span<std::uint8_t> code, const std::vector<int>& storedToCurrent);

// RenumberQueryFields: field entry `deleted` went away: its references
// become -1 and the ones above it go down by one.
void RenumberQueryFields(std::span<std::uint8_t> code, std::int32_t deleted);

// ConvertQuerySpaceDots: in every text and memo constant of the code, the
// report's stored space-dot character becomes a blank.
void ConvertQuerySpaceDots(std::span<std::uint8_t> code, unsigned char spaceDot);

// CodeRefersToField: whether some field reference of the code (subject or
// value) is the index.
bool CodeRefersToField(std::span<const std::uint8_t> code, std::int32_t fieldIndex);

// ---- inline bodies

template <typename Visit>
void VisitQueryFields(std::span<const std::uint8_t> code, Visit&& visit) {
    for (std::size_t pos = 0; pos < code.size();) {
        const std::size_t n = QueryOpLength(code.subspan(pos));
        if (n == 0) return;
        if (code[pos] == kQueryField) {
            std::int32_t id;
            std::memcpy(&id, code.data() + pos + 1, 4);
            visit(id);
        }
        pos += n;
    }
}

template <typename Routine>
bool WalkQueryFields(std::span<std::uint8_t> code, Routine&& routine) {
    bool lost = false;
    for (std::size_t pos = 0; pos < code.size();) {
        const std::size_t n = QueryOpLength(code.subspan(pos));
        if (n == 0) break;
        if (code[pos] == kQueryField) {
            std::int32_t id;
            std::memcpy(&id, code.data() + pos + 1, 4);
            id = routine(id);
            std::memcpy(code.data() + pos + 1, &id, 4);
            lost |= id == -1;
        }
        pos += n;
    }
    return lost;
}

}  // namespace kz
