#pragma once
// Query lines: a report's query as the query editor shows it - one line per
// condition, with its connective, brackets, field, operator and the values
// as the user types them in the expression language's literal syntax. The
// stored query code of the record model (model/query_code.h) decodes into
// lines, lines are checked one by one and as a whole, and lines encode back
// into code. Values only ever reach a query as stored items (and, in the SQL
// edition, as bound parameters); the quote chosen for strings is display
// text.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "services/intl_settings.h"

namespace kz {
class CKzComposite;
}

namespace kz::expr {

// Operators (string-table text kStrQueryOperatorBase + operator).
inline constexpr std::uint8_t kQueryEqual = 1;
inline constexpr std::uint8_t kQueryNotEqual = 2;
inline constexpr std::uint8_t kQueryGreater = 3;
inline constexpr std::uint8_t kQueryGreaterEqual = 4;
inline constexpr std::uint8_t kQueryLess = 5;
inline constexpr std::uint8_t kQueryLessEqual = 6;
inline constexpr std::uint8_t kQueryInRange = 7;
inline constexpr std::uint8_t kQueryNotInRange = 8;
inline constexpr std::uint8_t kQueryInList = 9;
inline constexpr std::uint8_t kQueryNotInList = 10;
inline constexpr std::uint8_t kQueryLike = 11;  // SQL edition
inline constexpr std::uint8_t kQueryNotLike = 12;
inline constexpr std::uint8_t kQueryIsNull = 13;
inline constexpr std::uint8_t kQueryIsNotNull = 14;

// The longest value text of a line.
inline constexpr std::size_t kQueryValueTextMax = 1325;

// What a decoded line was read from: its field, its operator, the value
// text its items were shown as and the items as they were stored. The
// shown text is not always the whole value: a date written by a picture
// with a two-digit year has lost its century, a number its last digits.
struct StoredQueryValues {
    std::int32_t fieldId = -1;
    std::uint8_t op = 0;
    std::string valueText;
    std::vector<std::uint8_t> items;
    bool operator==(const StoredQueryValues&) const = default;
};

// QueryLine: one line of the query editor.
struct QueryLine {
    std::uint8_t connective = 0;  // 0 the first line, 1 and, 2 or
    std::uint8_t openBrackets = 0;
    std::int32_t fieldId = -1;  // the query field; -1 none
    std::uint8_t op = kQueryEqual;
    std::int32_t comparedField = -2;  // -2 none; a field operand's id (set by the check); -3 is null (SQL)
    std::string valueText;
    std::uint8_t closeBrackets = 0;
    // Set by the decoder (none for a line made in the editor). A line whose
    // field, operator and value text are still the stored ones encodes its
    // stored items byte for byte; in a changed line a date still written
    // as it was shown stands for the stored date, so a two-digit year keeps
    // the century it was stored with.
    std::optional<StoredQueryValues> stored;
};

// Status of a checked line (the editor shows text kStrQueryStatusBase + status).
enum class QueryStatus : int {
    Valid = 0,
    FieldMissing = 1,
    UnterminatedString = 2,
    NeedsQualifier = 3,
    NumberRequired = 4,
    TextRequired = 5,
    DateRequired = 6,
    InvalidDate = 7,
    QueryFunction = 8,
    TypesDiffer = 9,
    LogicalRequired = 10,
    InvalidValue = 11,
    FieldInRange = 13,
    FieldInList = 14,
    SingleValue = 15,
    FieldNotAllowed = 16,
    RangeNeedsTwo = 17,
    EmptyInRange = 18,
    RangeOrder = 19,
    ListNeedsTwo = 20,
    Unbalanced = 21,
    RecordNumberField = 22,
    PageNumberField = 23,
    RunningTotal = 24,     // a warning: the editor keeps the line
    OtherLevelTotal = 25,  // a warning
    InvalidTotalQuery = 26,
    Wildcards = 27,
    DateTimeRequired = 30,
    TimeRequired = 31,
};
unsigned queryStatusTextId(QueryStatus status);
inline bool isQueryWarning(QueryStatus s) {
    return s == QueryStatus::RunningTotal || s == QueryStatus::OtherLevelTotal;
}

// What the check asks of the pre-processed totals (selection, sort and
// totals); the default answers as a report without pre-processed totals.
class QueryTotals {
public:
    virtual ~QueryTotals() = default;
    // The lowest group level among the pre-processed totals (255 the
    // report), -1 when no totals are pre-processed.
    virtual int lowestPreprocessedLevel() const { return -1; }
    // Totals are pre-processed and the field is a total, or derived from
    // one, that is not itself pre-processed.
    virtual bool isRunningTotalRelated(int /*fieldId*/) const { return false; }
    // The field is a pre-processed total of another level than the lowest.
    virtual bool isOtherLevelTotal(int /*fieldId*/) const { return false; }
};
QueryTotals& noQueryTotals();

// What query lines read beyond the record model: the report's regional
// settings (date order and short date picture, time texts), the edition
// and the totals.
struct QueryEnvironment {
    IntlSettings intl;
    bool sqlEdition = false;
    QueryTotals* totals = &noQueryTotals();
};

// DecodeQueryCondition: one line per condition of the model's stored code;
// false (and no lines) when the code is absent or malformed.
bool DecodeQueryCondition(const CKzComposite& model, const QueryEnvironment& env, std::vector<QueryLine>& lines);

// ParseQueryCondition: checks one line; sets its compared field. True when
// the line is valid; else the status, and for a value that is wrong the
// offset of its token in the value text (-1 when none).
bool ParseQueryCondition(CKzComposite& model, const QueryEnvironment& env, QueryLine& line, QueryStatus& status,
                         int& errorPosition);

// ValidateQuery: every line in turn, then the brackets: true when all is
// valid; else the first error and its line, or the first warning when
// there is no error, or Unbalanced (line 0).
bool ValidateQuery(CKzComposite& model, const QueryEnvironment& env, std::span<QueryLine> lines, QueryStatus& status,
                   int& lineIndex);

enum class QueryEncodeError { None, NoMemory, TooLong };

// EncodeQuery: replaces the model's stored code with the encoding of the
// lines (no lines: no code). `changed` tells whether the code differs from
// the one it replaces. The old code stays when the new one cannot be made.
bool EncodeQuery(CKzComposite& model, const QueryEnvironment& env, std::span<const QueryLine> lines,
                 QueryEncodeError& error, bool& changed);

// The line's value text with each date that still stands as it was shown
// written with its stored four-digit year (and its time), for the
// editor's year lists, which hold only four-digit years.
std::string QueryValueTextWithFullYears(const QueryEnvironment& env, const QueryLine& line);

// QueryCodeSize: the bytes the lines encode into.
std::size_t QueryCodeSize(CKzComposite& model, const QueryEnvironment& env, std::span<const QueryLine> lines);

}  // namespace kz::expr
