#pragma once
// The values a run shows: one entry per field of the record model that the
// layout uses (data fields, calculations, totals), each with its format,
// its current value and its saved (previous-record) value. Group footers,
// and the page footer after a break, show the saved set. Totals reset and
// accumulate here by their kind.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "run/value_formatter.h"
#include "run/wrap_text.h"
#include "services/calendar.h"

namespace kz::run {

// Total kinds.
enum class TotalKind : int { Count = 0, Sum, Average, Minimum, Maximum, StdDev, Variance };
// Total reset levels besides the group levels 0..7.
inline constexpr int kPageLevel = 254;
inline constexpr int kReportLevel = 255;
// Accumulation at every record (else only where the named level breaks).
inline constexpr int kEveryRecord = 252;

// The group value buffers hold at most this many bytes.
inline constexpr std::size_t kGroupValueSize = 255;

struct RunTotal {
    int source = -1;  // field index
    TotalKind kind = TotalKind::Sum;
    int level = kReportLevel;  // reset level
    int frequency = kEveryRecord;
    // Accumulator: count, sum (or mean for kinds 5 and 6), and the sum of
    // squared deviations (Welford), so that values near 1e9 do not cancel.
    std::int64_t count = 0;
    double sum = 0;
    double m2 = 0;
    // A sum of whole numbers is kept exact too while it fits in 64 bits
    // (integer columns beyond 2^53 have no double of their own).
    bool whole = true;
    std::int64_t wholeSum = 0;
};

struct RunField {
    std::string name;
    FieldFormat format;
    std::vector<std::uint8_t> current, saved;  // value buffers of format.valueSize bytes
    std::uint8_t state = 0, savedState = 0;    // bit 0: null / blank
    bool isTotal = false;
    RunTotal total;
    bool zeroIsBlank = false;  // picture bit 0x200: a zero number counts as blank
    // A second placement of a field: the field it shows (-1 for any other).
    int placementOf = -1;
};

// Value buffer sizes by type.
std::size_t valueSizeOf(const FieldFormat& format);

// What reading a record changes in the fields - current and saved values,
// their states, the totals' accumulators - kept to be put back after a
// record was read ahead. Its buffers are reused from one keeping to the next.
class RunValues {
    friend class RunFields;
    struct Kept {
        std::size_t currentSize = 0, savedSize = 0;
        std::uint8_t state = 0, savedState = 0;
        RunTotal total;
    };
    std::vector<std::uint8_t> bytes_;
    std::vector<Kept> kept_;
};

class RunFields {
public:
    int add(RunField field);
    int count() const { return static_cast<int>(fields_.size()); }
    RunField& at(int i) { return fields_[static_cast<std::size_t>(i)]; }
    const RunField& at(int i) const { return fields_[static_cast<std::size_t>(i)]; }

    // Values set by a record source; a number read whole from an integer
    // column keeps its exact integer beside the double.
    void setNumber(int i, double v, std::optional<std::int64_t> exact = std::nullopt);
    // A text is cut to the field's buffer, except a memo's, which grows.
    void setText(int i, std::string_view text);
    // A memo whose format codes change its formatting: its text, then
    // behind the text's NUL (where every reader of the value as text
    // stops) the count of its format runs and the runs.
    void setFormattedText(int i, std::string_view text, std::span<const TextFormatRun> runs);
    // The format runs kept behind a value's text; none for a plain text.
    static std::vector<TextFormatRun> formatRunsOf(const std::vector<std::uint8_t>& value);
    void setDate(int i, std::int32_t day);
    // A date-time or time value: its day and the microseconds since midnight.
    void setDateTime(int i, std::int32_t day, double time);
    void setLogical(int i, bool v);
    void setNull(int i);
    double number(int i, bool saved = false) const;
    // The exact integer a number keeps beside its double, if any.
    std::optional<std::int64_t> exactNumber(int i, bool saved = false) const;

    // SaveCurrentValues: every current value becomes the saved one.
    void saveCurrentValues();
    // Empties every value (a new copy).
    void clearValues();
    // Keeps the values a record read changes; puts them back.
    void keepValues(RunValues& into) const;
    void restoreValues(const RunValues& from);

    // IsBlankValue: a value that counts as blank for totals and compression.
    bool isBlank(int i, bool saved = false) const;
    // A numeric field's value (0 when its buffer is short), and whether it
    // is not blank as isBlank finds it. Inline: charts read one at every record.
    bool nonBlankNumber(int i, bool saved, double& v) const {
        const RunField& f = at(i);
        const std::vector<std::uint8_t>& b = saved ? f.saved : f.current;
        v = 0;
        if (b.size() >= sizeof v) std::memcpy(&v, b.data(), sizeof v);
        return !((saved ? f.savedState : f.state) & 0x07) && v != kBlankNumber && std::isfinite(v);
    }
    // The value compared by type for group breaks: 0 equal.
    int compareWithBuffer(int i, const std::uint8_t* buffer) const;
    // CopyFieldValue: the current value into a 255-byte group buffer
    // (longer values are cut to fit).
    void copyToBuffer(int i, std::uint8_t* buffer) const;

    // Totals.
    void resetTotal(int i);
    void accumulate(int i);

private:
    std::vector<RunField> fields_;
};

}  // namespace kz::run
