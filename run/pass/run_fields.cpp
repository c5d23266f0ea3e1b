/*
 * Keeps each field's value as raw bytes with a state byte beside them, and works totals, group
 * comparisons and snapshots out of those bytes. add() sizes the buffers; the setters then fill the
 * current one and clear its state, or mark it null. saveCurrentValues() has to run before the next
 * record's values are set, or the previous record's are lost. accumulate() reads the source
 * field's current value, so it belongs after the setters, and resetTotal() starts a total afresh.
 */
#include "run/pass/run_fields.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

#include "model/field_entry.h"
#include "services/number_value.h"

namespace kz::run {
namespace {

// As a signed number this is -2147483647, which would win any minimum, so accumulate() tests for
// it before comparing days.
constexpr std::int32_t kBlankDay = static_cast<std::int32_t>(0x80000001u);

bool isNumeric(const FieldFormat& f) { return (f.typeFlags & kFfNumeric) != 0; }
bool isDate(const FieldFormat& f) { return (f.typeFlags & kFfDate) != 0; }
bool isLogical(const FieldFormat& f) { return (f.typeFlags & kFfLogical) != 0; }

// The bytes are copied out because they need not be aligned for a double. A buffer under 8 bytes
// reads as 0.
double readDouble(const std::vector<std::uint8_t>& b) {
    double v = 0;
    if (b.size() >= sizeof v) std::memcpy(&v, b.data(), sizeof v);
    return v;
}
void writeDouble(std::vector<std::uint8_t>& b, double v) {
    if (b.size() >= sizeof v) putNumberValue(b.data(), b.size(), v);
}
void writeExact(std::vector<std::uint8_t>& b, std::int64_t v) {
    if (b.size() >= sizeof(double)) putExactInteger(b.data(), b.size(), v);
}
std::optional<std::int64_t> wholeNumber(const std::vector<std::uint8_t>& b) {
    return wholeNumberOf(b.data(), b.size());
}
std::int32_t readDay(const std::vector<std::uint8_t>& b) {
    std::int32_t v = kBlankDay;
    if (b.size() >= sizeof v) std::memcpy(&v, b.data(), sizeof v);
    return v;
}

}  // namespace

// The order of the tests decides when several type flags are set: numeric comes before logical,
// and both before the dates. The 12 bytes are a 4-byte day and an 8-byte time. Text gets its width
// plus a NUL, so width 20 gives 21 bytes.
std::size_t valueSizeOf(const FieldFormat& f) {
    if (isNumeric(f)) return kNumberValueBytes;
    if (isLogical(f)) return 2;
    if (isDate(f) || (f.typeFlags & (kFfDateTime | kFfTime))) return 12;
    if (f.typeFlags & kFfMemo) return 255;
    return std::min<std::size_t>(f.width + 1, 255);
}

int RunFields::add(RunField field) {
    if (field.format.valueSize == 0) field.format.valueSize = static_cast<std::uint32_t>(valueSizeOf(field.format));
    field.current.assign(field.format.valueSize, 0);
    field.saved.assign(field.format.valueSize, 0);
    fields_.push_back(std::move(field));
    int i = count() - 1;
    // Works by index, so the field must already be in the list. The zero bytes assigned above
    // would be a wrong start for a numeric minimum.
    if (fields_.back().isTotal) resetTotal(i);
    return i;
}

void RunFields::setNumber(int i, double v, std::optional<std::int64_t> exact) {
    if (exact)
        writeExact(at(i).current, *exact);
    else
        writeDouble(at(i).current, v);
    at(i).state = 0;
}
void RunFields::setText(int i, std::string_view text) {
    RunField& f = at(i);
    // A memo holds its whole text: it wraps over as many lines as it needs.
    if ((f.format.typeFlags & kFfMemo) && f.current.size() < text.size() + 1) f.current.resize(text.size() + 1);
    // Clears the whole buffer, not just the byte after the text: formatRunsOf() looks behind the
    // NUL and would find an earlier memo's runs, and compareWithBuffer() compares those bytes too.
    std::fill(f.current.begin(), f.current.end(), 0);
    // The last byte stays zero, so a cut text still ends in a NUL.
    std::size_t n = std::min(text.size(), f.current.size() - 1);
    std::memcpy(f.current.data(), text.data(), n);
    f.state = 0;
}
// For a 5-byte text the NUL is byte 5, the count bytes 6 to 9, and the runs start at byte 10. The
// text must hold no NUL of its own, since formatRunsOf() expects the count behind the first one.
void RunFields::setFormattedText(int i, std::string_view text, std::span<const TextFormatRun> runs) {
    RunField& f = at(i);
    const auto count = static_cast<std::uint32_t>(runs.size());
    const std::size_t need = text.size() + 1 + sizeof count + runs.size_bytes();
    if (f.current.size() < need) f.current.resize(need);
    std::fill(f.current.begin(), f.current.end(), 0);
    std::uint8_t* p = f.current.data();
    std::memcpy(p, text.data(), text.size());
    p += text.size() + 1;
    std::memcpy(p, &count, sizeof count);
    if (!runs.empty()) std::memcpy(p + sizeof count, runs.data(), runs.size_bytes());
    f.state = 0;
}
std::vector<TextFormatRun> RunFields::formatRunsOf(const std::vector<std::uint8_t>& value) {
    std::vector<TextFormatRun> runs;
    const auto nul = std::find(value.begin(), value.end(), std::uint8_t{0});
    const std::size_t at = static_cast<std::size_t>(nul - value.begin()) + 1;
    std::uint32_t count = 0;
    // Without a NUL, at lies past the end and this test returns no runs. A plain text with room
    // behind it reads a count of 0 instead.
    if (at + sizeof count > value.size()) return runs;
    std::memcpy(&count, value.data() + at, sizeof count);
    const std::size_t bytes = static_cast<std::size_t>(count) * sizeof(TextFormatRun);
    // The division catches a product that wrapped. The room left is found by subtraction, which
    // cannot wrap because the count was already seen to fit.
    if (count == 0 || bytes / sizeof(TextFormatRun) != count || value.size() - at - sizeof count < bytes) return runs;
    runs.resize(count);
    std::memcpy(runs.data(), value.data() + at + sizeof count, bytes);
    return runs;
}
void RunFields::setDate(int i, std::int32_t day) {
    RunField& f = at(i);
    std::fill(f.current.begin(), f.current.end(), 0);
    std::memcpy(f.current.data(), &day, sizeof day);
    f.state = 0;
}
void RunFields::setDateTime(int i, std::int32_t day, double time) {
    // Has to come first: setDate() zeroes the whole buffer and would wipe the time.
    setDate(i, day);
    RunField& f = at(i);
    if (f.current.size() >= sizeof day + sizeof time) std::memcpy(f.current.data() + sizeof day, &time, sizeof time);
}
void RunFields::setLogical(int i, bool v) {
    RunField& f = at(i);
    f.current[0] = v ? 1 : 0;
    f.state = 0;
}
void RunFields::setNull(int i) {
    RunField& f = at(i);
    std::fill(f.current.begin(), f.current.end(), 0);
    // number() does not look at the state, so the bytes themselves must say that there is no
    // value.
    if (isNumeric(f.format)) writeDouble(f.current, kBlankNumber);
    f.state = 1;
}
double RunFields::number(int i, bool saved) const { return readDouble(saved ? at(i).saved : at(i).current); }
std::optional<std::int64_t> RunFields::exactNumber(int i, bool saved) const {
    const std::vector<std::uint8_t>& b = saved ? at(i).saved : at(i).current;
    return exactIntegerOf(b.data(), b.size());
}

void RunFields::saveCurrentValues() {
    for (RunField& f : fields_) {
        f.saved = f.current;
        f.savedState = f.state;
    }
}

void RunFields::clearValues() {
    for (int i = 0; i < count(); ++i) {
        if (at(i).isTotal) {
            resetTotal(i);
        } else {
            setNull(i);
        }
        // The saved set follows the emptied one, so no value from before shows as a previous
        // record.
        at(i).saved = at(i).current;
        at(i).savedState = at(i).state;
    }
}

// The sizes are summed first, so the block is resized once and p stays valid while copying. Each
// field lays down its current bytes, then its saved ones; restoreValues() reads them back in that
// order.
void RunFields::keepValues(RunValues& into) const {
    std::size_t total = 0;
    for (const RunField& f : fields_) total += f.current.size() + f.saved.size();
    into.bytes_.resize(total);
    into.kept_.resize(fields_.size());
    std::uint8_t* p = into.bytes_.data();
    for (std::size_t i = 0; i < fields_.size(); ++i) {
        const RunField& f = fields_[i];
        if (!f.current.empty()) std::memcpy(p, f.current.data(), f.current.size());
        p += f.current.size();
        if (!f.saved.empty()) std::memcpy(p, f.saved.data(), f.saved.size());
        p += f.saved.size();
        into.kept_[i] = {f.current.size(), f.saved.size(), f.state, f.savedState, f.total};
    }
}

namespace {

// A value buffer as it was kept (a memo's may have grown since).
void putBack(std::vector<std::uint8_t>& buffer, const std::uint8_t* p, std::size_t size) {
    if (buffer.size() == size) {
        if (size) std::memcpy(buffer.data(), p, size);
    } else {
        buffer.assign(p, p + size);
    }
}

}  // namespace

void RunFields::restoreValues(const RunValues& from) {
    const std::uint8_t* p = from.bytes_.data();
    // Fields added since the values were kept have no entry and stay as they are.
    const std::size_t n = std::min(fields_.size(), from.kept_.size());
    for (std::size_t i = 0; i < n; ++i) {
        RunField& f = fields_[i];
        const RunValues::Kept& k = from.kept_[i];
        putBack(f.current, p, k.currentSize);
        p += k.currentSize;
        putBack(f.saved, p, k.savedSize);
        p += k.savedSize;
        f.state = k.state;
        f.savedState = k.savedState;
        f.total = k.total;
    }
}

bool RunFields::isBlank(int i, bool saved) const {
    const RunField& f = at(i);
    // A number can be blank with a clear state: kBlankNumber, an infinity and a NaN all count as
    // blank.
    if (isNumeric(f.format)) {
        double v = 0;
        return !nonBlankNumber(i, saved, v);
    }
    if ((saved ? f.savedState : f.state) & 0x07) return true;
    const auto& b = saved ? f.saved : f.current;
    if (isDate(f.format)) return readDay(b) == kBlankDay;
    if (isLogical(f.format)) return false;
    // The scan ends at the NUL, so format runs behind a memo's text do not make it non-blank.
    // Empty text and text of spaces only are blank.
    for (std::uint8_t c : b) {
        if (c == 0) break;
        if (c != ' ') return false;
    }
    return true;
}

int RunFields::compareWithBuffer(int i, const std::uint8_t* buffer) const {
    const RunField& f = at(i);
    if (isNumeric(f.format)) {
        double a = readDouble(f.current), b;
        std::memcpy(&b, buffer, sizeof b);
        if (a < b) return -1;
        if (a > b) return 1;
        // Values neither less nor greater can still be a NaN, or 0 against -0. Different bits
        // count as a change.
        if (std::memcmp(&a, &b, sizeof a) != 0) return 1;
        // Integers beyond 2^53 that share a double differ in their exact form.
        const auto x = exactIntegerOf(f.current.data(), f.current.size());
        // For example 2^53 and 2^53 + 1 both have the double 9007199254740992.
        const auto y = exactIntegerOf(buffer, std::min(f.current.size(), kGroupValueSize));
        return x && y && *x != *y ? (*x < *y ? -1 : 1) : 0;
    }
    // Other types compare as raw bytes, so values alike in the first 254 count as equal. For a
    // date only zero or non-zero has a meaning, as the sign follows the bytes in memory.
    std::size_t n = std::min(f.current.size(), kGroupValueSize - 1);
    n = std::min<std::size_t>(n, 254);
    return std::memcmp(f.current.data(), buffer, n);
}

void RunFields::copyToBuffer(int i, std::uint8_t* buffer) const {
    const RunField& f = at(i);
    // Zeroing the rest keeps a short value from being compared along with the tail of an earlier,
    // longer one.
    std::memset(buffer, 0, kGroupValueSize);
    std::memcpy(buffer, f.current.data(), std::min(f.current.size(), kGroupValueSize));
}

void RunFields::resetTotal(int i) {
    RunField& f = at(i);
    RunTotal& t = f.total;
    t.count = 0;
    t.sum = 0;
    t.m2 = 0;
    t.whole = true;
    t.wholeSum = 0;
    f.state = 0;
    std::fill(f.current.begin(), f.current.end(), 0);
    switch (t.kind) {
    // These start from a mark for "none yet": the blank number, the blank day or an empty text. A
    // logical has no such mark, so a minimum starts at true and a maximum at false.
    case TotalKind::Minimum:
    case TotalKind::Maximum:
        if (isNumeric(f.format))
            writeDouble(f.current, kBlankNumber);
        else if (isDate(f.format))
            setDate(i, kBlankDay);
        else if (isLogical(f.format))
            f.current[0] = t.kind == TotalKind::Minimum ? 1 : 0;
        break;
    default: writeDouble(f.current, 0); break;
    }
}

void RunFields::accumulate(int i) {
    RunField& f = at(i);
    RunTotal& t = f.total;
    if (t.source < 0 || t.source >= count()) return;
    const RunField& src = at(t.source);
    // A null source marks the total with its state. The sum, average and deviation cases do not
    // clear it, so the total stays marked while later values still add up. A count just skips the
    // record below.
    if ((src.state & 0x07) && t.kind != TotalKind::Count) {
        f.state |= src.state & 0x07;
        return;
    }
    if (isBlank(t.source)) return;
    // Only counts and averages leave such zeros out: 4, 0 and 8 then give a count of 2 and an
    // average of 6, not 4.
    const bool zeroBlank = src.zeroIsBlank && isNumeric(src.format) && readDouble(src.current) == 0;
    switch (t.kind) {
    case TotalKind::Count:
        if (!zeroBlank) writeDouble(f.current, static_cast<double>(++t.count));
        break;
    case TotalKind::Sum: {
        // The double sum runs along even while the exact one holds, so it is complete when the
        // exact one ends. With 1, 2 and 0.5 the exact sum reaches 3, then 3.5 is written from
        // here.
        t.sum += readDouble(src.current);
        const auto v = t.whole ? wholeNumber(src.current) : std::nullopt;
        std::int64_t next = 0;
        if (v && !__builtin_add_overflow(t.wholeSum, *v, &next)) {
            t.wholeSum = next;
            writeExact(f.current, next);
        } else {
            // A fraction, or a sum past 64 bits: the double from here on.
            t.whole = false;
            writeDouble(f.current, t.sum);
        }
        break;
    }
    case TotalKind::Average:
        if (zeroBlank) break;
        t.sum += readDouble(src.current);
        ++t.count;
        writeDouble(f.current, t.sum / static_cast<double>(t.count));
        break;
    case TotalKind::Minimum:
    case TotalKind::Maximum: {
        const bool min = t.kind == TotalKind::Minimum;
        if (isNumeric(src.format)) {
            const double v = readDouble(src.current), cur = readDouble(f.current);
            const auto a = wholeNumber(src.current), b = wholeNumber(f.current);
            // Two whole numbers are compared exactly, so large integers that share a double are
            // still put in order.
            const bool beyond = a && b ? (min ? *a < *b : *a > *b) : (min ? v < cur : v > cur);
            if (cur == kBlankNumber || beyond) {
                const auto exact = exactIntegerOf(src.current.data(), src.current.size());
                if (exact)
                    writeExact(f.current, *exact);
                else
                    writeDouble(f.current, v);
            }
        } else if (isDate(src.format)) {
            std::int32_t v = readDay(src.current), cur = readDay(f.current);
            if (cur == kBlankDay || (min ? v < cur : v > cur)) setDate(i, v);
        } else if (isLogical(src.format)) {
            // A minimum is true only if all values are, a maximum if at least one is.
            if (min && !src.current[0]) f.current[0] = 0;
            if (!min && src.current[0]) f.current[0] = 1;
        } else {
            int c = std::memcmp(src.current.data(), f.current.data(), std::min(src.current.size(), f.current.size()));
            bool empty = f.current.empty() || f.current[0] == 0;
            // An empty result takes the first value whatever its order; otherwise the bytes
            // decide. The copy leaves the last byte zero as the NUL.
            if (empty || (min ? c < 0 : c > 0)) {
                std::fill(f.current.begin(), f.current.end(), 0);
                std::memcpy(f.current.data(), src.current.data(), std::min(src.current.size(), f.current.size() - 1));
            }
        }
        break;
    }
    case TotalKind::StdDev:
    case TotalKind::Variance: {
        // Welford: mean and the sum of squared deviations, population form.
        double v = readDouble(src.current);
        ++t.count;
        // Here t.sum is the running mean. delta uses the mean before this value and the second
        // factor the mean after it. For 2 then 4: delta 2, mean 3, m2 2 * 1 = 2, variance 2 / 2 =
        // 1.
        double delta = v - t.sum;
        t.sum += delta / static_cast<double>(t.count);
        t.m2 += delta * (v - t.sum);
        double variance = t.m2 / static_cast<double>(t.count);
        // A negative variance would make the square root a NaN.
        if (variance < 0) variance = 0;
        writeDouble(f.current, t.kind == TotalKind::Variance ? variance : std::sqrt(variance));
        break;
    }
    }
}

}  // namespace kz::run
