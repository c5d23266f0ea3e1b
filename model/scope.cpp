// The master table's scope: a record-number range, or a key range on the
// master table's index whose bounds are fixed or taken from a field at
// every pass; positioning a pass at its start and showing the bounds.
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

#include "model/composite.h"
#include "model/model_strings.h"
#include "platform/strings/message_text.h"
#include "platform/strings/string_table.h"
#include "services/calendar.h"

namespace kz {

namespace {

constexpr std::size_t kDoubleBoundSize = 29;  // the double, then its text from offset 8

// A vector shorter than eight bytes reads as 0, which FormatScopeValue takes for an open low
// bound.
double boundDouble(const std::vector<std::uint8_t>& b) {
    double d = 0;
    if (b.size() >= 8) std::memcpy(&d, b.data(), 8);
    return d;
}

void setBoundDouble(std::vector<std::uint8_t>& b, double d) {
    if (b.size() >= 8) std::memcpy(b.data(), &d, 8);
}

// The text of a bound: from the start (text keys) or from offset 8.
std::string boundText(const std::vector<std::uint8_t>& b, std::size_t from) {
    if (b.size() <= from) return {};
    const char* p = reinterpret_cast<const char*>(b.data() + from);
    return std::string(p, strnlen(p, b.size() - from));
}

void setBoundText(std::vector<std::uint8_t>& b, std::size_t from, const std::string& text) {
    if (b.size() <= from) return;
    // The last byte is held back for a terminating zero, so an 11-byte key bound takes at most 10
    // characters. The check above keeps the subtraction from wrapping below zero.
    const std::size_t n = std::min(text.size(), b.size() - from - 1);
    std::memcpy(b.data() + from, text.data(), n);
    std::memset(b.data() + from + n, 0, b.size() - from - n);
}

// Year, month and day as eight digits, so that text order is date order: 5 March 2024 gives
// 20240305. The caller checks the day first.
std::string dateKeyText(std::int32_t day) {
    const DateRecord d = dateOfDay(day);
    char text[16];
    auto put = [&](char* at, int value, int digits) {
        for (int i = digits - 1; i >= 0; --i, value /= 10) at[i] = static_cast<char>('0' + value % 10);
    };
    put(text, d.year % 10000, 4);
    put(text + 4, d.month, 2);
    put(text + 6, d.day, 2);
    return std::string(text, 8);
}

std::string tableText(unsigned id) {
    auto t = stringTableText(id);
    return t ? std::string(*t) : std::string();
}

}  // namespace

double CKzComposite::GetScopeLowDefault() { return kBlankNumber; }
double CKzComposite::GetScopeHighDefault() { return std::numeric_limits<double>::max(); }

void CKzComposite::ResetScope() {
    CloseScopeIndex();
    scope.lowRecord = 1;
    scope.highRecord = 0x7FFFFFFF;
}

// Drops the index with its key bounds and makes the scope a record range, whose numbers stay as
// they are. The key length goes back to 0 here because AllocScopeValues adds one to whatever it
// finds.
int CKzComposite::CloseScopeIndex() {
    source_->closeIndex(0);
    scope.lowKey.clear();
    scope.highKey.clear();
    scope.type = 0;
    if (TableSlot* master = Slot(0)) {
        master->keyLength = 0;
        master->indexPath.clear();
    }
    return 1;
}

EngineError CKzComposite::OpenScopeIndex(const std::string& path, const std::string& tagName) {
    CloseScopeIndex();
    return source_->openScopeIndex(path, tagName);
}

// Makes the bounds for the type already set in scope.type. Without an index type the record range
// is opened fully; otherwise both key buffers are allocated, and marked open unless the type is C.
EngineError CKzComposite::AllocScopeValues() {
    if (scope.type == 0) {
        scope.lowRecord = 1;
        scope.highRecord = 0x7FFFFFFF;
        return EngineError::Ok;
    }
    scopeLowField = scopeHighField = -1;
    TableSlot* master = Slot(0);
    const bool text = scope.type == 'C' || ScopeHasTextKeys();
    std::size_t size = kDoubleBoundSize;
    if (text && master) {
        // From here on the length includes a terminating zero: a 10-byte key makes 11-byte bounds,
        // and LoadScopeBoundFromField takes the one off again to find the room for text.
        ++master->keyLength;
        size = static_cast<std::size_t>(std::max(master->keyLength, 1));
    }
    source_->setIndexKeyType(0, scope.type == 'A' ? 'D' : scope.type);
    try {
        scope.lowKey.assign(size, 0);
        scope.highKey.assign(size, 0);
    } catch (const std::bad_alloc&) {
        return EngineError::NoMemory;
    }
    if (!text) {
        setBoundDouble(scope.lowKey, GetScopeLowDefault());
        setBoundDouble(scope.highKey, GetScopeHighDefault());
    } else if (scope.type != 'C') {
        // A first byte of 0xFF sorts above any digit, which leaves the high side open; the low
        // side is open with its zeros.
        scope.highKey[0] = 0xFF;
    }
    return EngineError::Ok;
}

// Refreshes one bound from a field at the start of a pass. An index without a field entry leaves
// the bound as it was, so a fixed bound survives the pass.
void CKzComposite::LoadScopeBoundFromField(int fieldIndex, bool high) {
    FieldEntry* e = GetFieldEntry(fieldIndex);
    if (!e) return;
    // A field that has no value buffer yet gets one here, owned by valueStore and set to the empty
    // value. If memory runs out, the bound keeps what it had.
    if (!e->value) {
        const std::uint32_t size = GetFieldBufferSize(*e);
        e->valueStore.reset(new (std::nothrow) std::uint8_t[size]());
        if (!e->valueStore) return;
        e->value = e->valueStore.get();
        SetFieldValueEmpty(*e);
    }
    // A calculation is worked out now, before its value is read, or the bound would follow a
    // result from an earlier evaluation.
    if ((e->fieldFlags & kFfCalculation) && !e->code.empty()) EvaluateCalculation(*e);
    std::vector<std::uint8_t>& bound = high ? scope.highKey : scope.lowKey;
    const bool textKeys = ScopeHasTextKeys();
    switch (scope.type) {
    case 0: {
        // A blank number leaves the side open.
        const double v = (e->fieldFlags & kFfNumeric) ? e->numberValue() : kBlankNumber;
        std::int32_t record = high ? 0x7FFFFFFF : 1;
        // The fraction is dropped and the number clamped before the cast, which is undefined
        // outside the 32-bit range: 12.9 gives record 12 and 3e9 gives 2147483647. Infinities and
        // NaN leave the side open like a blank.
        if (!isBlankNumber(v) && std::isfinite(v))
            record = static_cast<std::int32_t>(std::clamp(std::trunc(v), -2147483648.0, 2147483647.0));
        (high ? scope.highRecord : scope.lowRecord) = record;
        break;
    }
    case 'C': {
        const TableSlot* master = Slot(0);
        const std::size_t room = master && master->keyLength > 0 ? static_cast<std::size_t>(master->keyLength - 1) : 0;
        std::string text = e->valueType() == 0 ? std::string(e->textValue()) : std::string();
        if (text.size() > room) text.resize(room);
        setBoundText(bound, 0, text);
        break;
    }
    case 'N':
        if (!textKeys) setBoundDouble(bound, e->numberValue());
        break;
    case 'A': {
        const std::int32_t day = e->dayValue();
        double julian;
        // A blank date opens the side; otherwise day and time become one number, so the bound can
        // fall within a day.
        if (static_cast<std::uint32_t>(day) == static_cast<std::uint32_t>(kBlankDate))
            julian = high ? GetScopeHighDefault() : GetScopeLowDefault();
        else
            DateTimeToJulianDate(day, e->timeValue(), julian);
        setBoundDouble(bound, julian);
        break;
    }
    case 'D': {
        const std::int32_t day = e->dayValue();
        const bool blank = !isValidDay(day);
        if (!blank) {
            if (textKeys)
                setBoundText(bound, 0, dateKeyText(day));
            else
                setBoundDouble(bound, static_cast<double>(day) + kJulianOffset);
        } else if (high) {
            if (textKeys && !bound.empty()) {
                std::fill(bound.begin(), bound.end(), 0);
                bound[0] = 0xFF;
            } else if (!textKeys) {
                setBoundDouble(bound, GetScopeHighDefault());
            }
        } else if (!textKeys) {
            setBoundDouble(bound, GetScopeLowDefault());
        }
        break;
    }
    default: break;
    }
}

// Bounds taken from fields are loaded before the index is positioned, since the start depends on
// them. The result is 1 when positioning or rewinding the pass files fails, else 0; the pass files
// are rewound in either case.
int CKzComposite::RewindToScopeStart() {
    recordCallback = &noRecordCallback();
    ResetTablePositions();
    LoadScopeBoundFromField(scopeLowField, false);
    LoadScopeBoundFromField(scopeHighField, true);
    int result = 0;
    if (source_->hasIndex(0)) {
        if (!source_->positionAtScopeStart()) result = 1;
    } else if (TableSlot* master = Slot(0)) {
        // The position is set one before the first record: a low bound of 5 gives 4, and a bound
        // of 1 or less gives 0.
        master->recordNumber = scope.lowRecord > 0 ? static_cast<std::uint32_t>(scope.lowRecord - 1) : 0;
    }
    if (!RewindPassFiles()) result = 1;
    return result;
}

// Rewrites a number as fixed-width key text with leading zeros and a minus in the first place.
// With length 8 and 2 decimals, 12.5 becomes 00012.50 and -12.5 becomes -0012.50. Returns 0 on
// success; on 1 the text is unchanged.
int CKzComposite::NormalizeNumericScopeValue(std::string& text, int keyLength, int decimals) {
    std::size_t start = text.find_first_not_of(' ');
    std::string t = start == std::string::npos ? std::string() : text.substr(start);
    bool negative = false;
    if (!t.empty() && (t[0] == '-' || t[0] == '+')) {
        negative = t[0] == '-';
        t[0] = '0';
    }
    // For a text of zeros find_first_not_of returns npos, and the min with the size clears it all;
    // the padding below puts the zeros back.
    t.erase(0, std::min(t.find_first_not_of('0'), t.size()));
    while (!t.empty() && t.back() == ' ') t.pop_back();
    int points = 0;
    for (char c : t) {
        if (c == '.')
            ++points;
        else if (c < '0' || c > '9')
            return 1;
    }
    if (points > 1) return 1;
    const std::size_t point = t.find('.');
    const int before = static_cast<int>(point == std::string::npos ? t.size() : point);
    // Places for whole digits: length 8 with 2 decimals and the point leaves 5. When the result is
    // negative the next test refuses, so the padding count cannot drop below zero.
    const int width = keyLength - decimals - (decimals > 0 ? 1 : 0);
    if (before > width) return 1;
    t.insert(0, static_cast<std::size_t>(width - before), '0');
    if (decimals > 0) {
        if (point == std::string::npos) t.insert(static_cast<std::size_t>(width), 1, '.');
        // Missing decimals are filled with zeros and surplus ones cut, not rounded: 1.239 ends as
        // 00001.23.
        if (static_cast<int>(t.size()) < keyLength) t.append(static_cast<std::size_t>(keyLength) - t.size(), '0');
        t.resize(static_cast<std::size_t>(std::max(keyLength, 0)));
    }
    // A point typed for a key without decimals may make the text longer
    // than the key: such a text is refused, never cut.
    if (static_cast<int>(t.size()) > keyLength) return 1;
    if (negative) {
        // The minus needs a leading zero to replace, so -12345 is refused where only five whole
        // digits fit.
        if (t.empty() || t[0] != '0') return 1;
        t[0] = '-';
    }
    text = t;
    return 0;
}

// Turns the texts kept behind the doubles into the doubles themselves. A text that is empty or not
// a number opens its side; text keys stay as they are.
void CKzComposite::ConvertNumericScopeTexts() {
    source_->setIndexKeyType(0, 'N');
    if (ScopeHasTextKeys()) return;
    for (const bool high : {false, true}) {
        std::vector<std::uint8_t>& bound = high ? scope.highKey : scope.lowKey;
        const std::string text = boundText(bound, 8);
        double v = high ? GetScopeHighDefault() : GetScopeLowDefault();
        if (!text.empty()) {
            // from_chars accepts neither leading blanks nor a plus sign, so they are skipped
            // first.
            const char* first = text.c_str();
            while (*first == ' ' || *first == '+') ++first;
            double parsed = 0;
            if (std::from_chars(first, text.c_str() + text.size(), parsed).ec == std::errc()) v = parsed;
        }
        setBoundDouble(bound, v);
    }
}

// An open bound leaves the text empty. With style 1 a phrase built from the string table takes its
// place; other styles return the empty text.
std::string CKzComposite::FormatScopeValue(bool high, int style) const {
    std::string out;
    const std::vector<std::uint8_t>& bound = high ? scope.highKey : scope.lowKey;
    const bool textKeys = ScopeHasTextKeys();
    auto isOpenDouble = [&](double v) { return high ? IsScopeHighDefault(v) : IsScopeLowDefault(v); };
    switch (scope.type) {
    case 0: {
        const TableSlot* master = Slot(0);
        const std::int64_t count = master ? master->recordCount : 0;
        // A high bound at or past the record count limits nothing and shows as open: with 100
        // records, 50 is shown and 100 is not.
        if (high && scope.highRecord < count) out = std::to_string(scope.highRecord);
        if (!high && scope.lowRecord != 1) out = std::to_string(scope.lowRecord);
        break;
    }
    case 'C':
        out = boundText(bound, 0);
        if (!high)
            while (!out.empty() && out.back() == ' ') out.pop_back();
        break;
    case 'D': {
        std::int32_t day = kBlankDate;
        if (textKeys) {
            const std::string t = boundText(bound, 0);
            const unsigned char pad = high ? 0xFF : 0;
            const bool open = bound.size() < 8 ||
                              std::all_of(bound.begin(), bound.begin() + 8, [&](std::uint8_t c) { return c == pad; });
            // An open high bound made of one 0xFF and zeros misses the test for eight equal bytes,
            // but its text is only one character long, so the day stays blank.
            if (!open && t.size() >= 8) {
                int y = 0, m = 0, d = 0;
                std::from_chars(t.data(), t.data() + 4, y);
                std::from_chars(t.data() + 4, t.data() + 6, m);
                std::from_chars(t.data() + 6, t.data() + 8, d);
                day = dayFromYmd(y, m, d);
            }
        } else if (!bound.empty()) {
            const double julian = boundDouble(bound);
            if (!isOpenDouble(julian) && !(!high && julian == 0))
                day = static_cast<std::int32_t>(julian - kJulianOffset);
        }
        if (isValidDay(day)) out = host->formatShortDate(day);
        break;
    }
    case 'A': {
        if (bound.empty()) break;
        const double julian = boundDouble(bound);
        if (isOpenDouble(julian) || (!high && julian == 0)) break;
        std::int32_t day;
        double micros;
        JulianDateToDateTime(julian, day, micros);
        if (!isValidDay(day)) break;
        // Whole seconds; half a second or more rounds up, into the next day
        // from 23:59:59.5 on.
        long long seconds = static_cast<long long>(std::floor(micros / kMicrosPerSecond));
        if (micros - static_cast<double>(seconds) * kMicrosPerSecond >= 500000.0) ++seconds;
        if (seconds >= 86400) {
            seconds -= 86400;
            ++day;
        }
        out = host->formatShortDate(day) + " " +
              host->formatTimeOfDay(static_cast<int>(seconds / 3600), static_cast<int>(seconds / 60 % 60),
                                    static_cast<int>(seconds % 60));
        break;
    }
    case 'N': {
        if (textKeys) {
            if (bound.empty() || bound[0] == 0xFF) break;
            std::string t = boundText(bound, 0);
            std::string sign;
            // The sign is set aside so that the zeros after it can be stripped: -0012.50 shows as
            // -12.50.
            if (!t.empty() && t[0] == '-') {
                sign = "-";
                t.erase(0, 1);
            }
            t.erase(0, std::min(t.find_first_not_of('0'), t.size()));
            out = t.empty() ? std::string() : sign + t;
        } else {
            // The text behind the double is shown, not the double itself.
            out = boundText(bound, 8);
        }
        break;
    }
    default: break;
    }
    if (out.empty() && style == 1) {
        unsigned name;
        if (scope.type == 0)
            name = high ? kStrScopeEndOfFile : kStrScopeBeginningOfFile;
        else
            name = high ? kStrScopeHighestInFile : kStrScopeLowestInFile;
        out = messageText(kStrScopeOpenBound, {std::int64_t{'<'}, std::int64_t{'<'}, std::string_view(tableText(name)),
                                               std::int64_t{'>'}, std::int64_t{'>'}});
    }
    return out;
}

std::string CKzComposite::UseLocaleDecimalPoint(std::string text) const {
    if (const auto point = text.find('.'); point != std::string::npos) text[point] = host->decimalSeparator();
    return text;
}

}  // namespace kz
