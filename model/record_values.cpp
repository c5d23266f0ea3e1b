// Record values the record model keeps itself: emptying a value that has
// no record, keeping previous values as the records change, and the date
// forms of index keys.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "model/composite.h"
#include "model/number_text.h"
#include "services/calendar.h"

namespace kz {

namespace {

// Goes through memcpy because the target is a byte buffer with no alignment promise: a date value
// has its double at offset 4.
void putDouble(std::uint8_t* at, double d) { std::memcpy(at, &d, sizeof d); }
void putDay(std::uint8_t* at, std::int32_t day) { std::memcpy(at, &day, sizeof day); }

}  // namespace

bool CKzComposite::IsInvalidNumberText(const char* text) { return isInvalidNumberText(text, text + std::strlen(text)); }

// Blanks the value in place, in the form its type uses. A field outside engine.evalMask, or one
// without a value buffer, keeps what it has.
void CKzComposite::ClearFieldValue(FieldEntry& entry) {
    if (!(entry.fieldFlags & engine.evalMask) || !entry.value) return;
    std::uint8_t* v = entry.value;
    std::uint32_t type = entry.valueType();
    if (type & kFfNumeric) {
        putDouble(v, kBlankNumber);
    } else if (type & kFfLogical) {
        v[0] = 0;
    } else if (type & (kFfDate | kFfDateTime | kFfTime)) {
        // The day takes the first four bytes and the time part the eight after them; a lone date
        // or time is blanked as the full pair.
        putDay(v, kBlankDate);
        putDouble(v + 4, kBlankNumber);
    } else if (type & kFfMemo) {
        v[0] = 0;
        MemoValueHeader* h = memoHeaderOf(v);
        h->readOffset = 0;
        h->memoStart = 0;
        h->mergeField = nullptr;
        // Of the old flags only kMemoFromTextFile survives; kMemoMustRead is set afresh.
        h->memoFlags = static_cast<std::uint8_t>((h->memoFlags & kMemoFromTextFile) | kMemoMustRead);
    } else {
        v[0] = 0;
    }
}

// ---------------------------------------------------------------- date keys

int CKzComposite::KeyToJulianDate(const char* text8, double& out) {
    DateRecord d;
    // Digits only: a key with blanks, such as the one JulianDateToKey writes for a blank date,
    // makes the function return 1 and leaves the caller's result untouched.
    auto num = [](const char* p, int n, int& out) {
        out = 0;
        for (int i = 0; i < n; ++i) {
            if (p[i] < '0' || p[i] > '9') return false;
            out = out * 10 + (p[i] - '0');
        }
        return true;
    };
    int y, m, dd;
    if (!num(text8, 4, y) || !num(text8 + 4, 2, m) || !num(text8 + 6, 2, dd)) return 1;
    d.year = y;
    d.month = static_cast<std::uint8_t>(m);
    d.day = static_cast<std::uint8_t>(dd);
    DayNumber day;
    if (dateToDayNumber(d, day) != 0) return 1;
    out = static_cast<double>(day) + kJulianOffset;
    return 0;
}

int CKzComposite::JulianDateToKey(double julian, char out[9]) {
    const double whole = julian - kJulianOffset;
    // A key value that is no day number at all (damaged index bytes) gives
    // the key of the blank date.
    if (!(whole > static_cast<double>(kBlankDate) && whole < static_cast<double>(kInvalidDate))) {
        std::memset(out, ' ', 8);
        out[8] = 0;
        return 0;
    }
    // The range test above keeps this cast defined. For negative values it differs from the floor
    // in JulianDateToDateTime: -0.5 gives day 0 here, day -1 there.
    auto day = static_cast<DayNumber>(whole);  // truncated toward zero
    DateRecord d = dateOfDay(day);
    // The key has room for four year digits, so other years are pinned to 0 or 9999.
    int y = std::clamp(d.year, 0, 9999);
    auto two = [](char* p, int v) {
        p[0] = static_cast<char>('0' + v / 10 % 10);
        p[1] = static_cast<char>('0' + v % 10);
    };
    two(out, y / 100);
    two(out + 2, y % 100);
    two(out + 4, d.month);
    two(out + 6, d.day);
    out[8] = 0;
    return 0;
}

void CKzComposite::DateTimeToJulianDate(std::int32_t day, double micros, double& out) {
    // 8.64e10 is the microseconds in a day: 43,200,000,000 (noon) adds 0.5.
    out = static_cast<double>(day) + kJulianOffset + micros / 8.64e10;
}

void CKzComposite::JulianDateToDateTime(double julian, std::int32_t& day, double& micros) {
    double whole = std::floor(julian - kJulianOffset);
    // Stated as a negated range so that NaN, which fails both comparisons, lands here too and
    // never reaches the integer cast.
    if (!(whole > static_cast<double>(kBlankDate) && whole < static_cast<double>(kInvalidDate))) {
        day = kInvalidDate;
        micros = kBlankNumber;
        return;
    }
    day = static_cast<std::int32_t>(whole);
    // The fraction comes from the unshifted number, which matches the day above only while
    // kJulianOffset is whole.
    micros = (julian - std::floor(julian)) * 8.64e10;
}

// ---------------------------------------------------------------- previous values

void CKzComposite::KeepPreviousTableValues(int slotIndex) {
    for (auto& f : fields) {
        if (f->tableSlot != slotIndex || f->isUserDefined() || f->isDuplicate()) continue;
        if (!(f->fieldFlags & engine.evalMask)) continue;
        KeepPreviousValue(*f);
    }
}

void CKzComposite::KeepPreviousChainValues(FieldEntry* first) {
    // Bounds the walk by the number of fields, so a chain linked back on itself still ends.
    std::size_t guard = 0;
    for (FieldEntry* e = first; e && guard <= fields.size(); e = e->evalNext, ++guard) {
        if (e->isDuplicate()) continue;
        if (!e->isUserDefined()) {
            // One table field on the chain keeps the values of its whole table, including fields
            // that are not on the chain.
            if (e->tableSlot < kMaxTables) KeepPreviousTableValues(e->tableSlot);
            continue;
        }
        bool pageOnly = (e->fieldFlags & kFfPageDepend) && !(e->fieldFlags & kFfRecordNumberDepend);
        // Both bits must be set: a total without kKfPreTotal is still kept.
        bool preTotal = (e->kindFlags & (kKfTotal | kKfPreTotal)) == (kKfTotal | kKfPreTotal);
        if ((e->fieldFlags & engine.evalMask) && !pageOnly && !preTotal) KeepPreviousValue(*e);
    }
}

}  // namespace kz
