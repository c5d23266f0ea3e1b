// Decoding a table's current record into the value buffers of its field
// entries. Records come from the slot's read-ahead block, so a scan costs
// one guarded read per block of records, never one per field.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

#include "services/calendar.h"
#include "model/composite.h"
#include "platform/codepage/codepage.h"
#include "xbase/index/index_bytes.h"

namespace kz {

using index_bytes::le32;

namespace {

constexpr std::size_t kReadAheadBytes = 64 * 1024;

std::uint64_t be64(const std::uint8_t* p) {
    std::uint64_t v = 0;
    for (int i = 0; i < 8; ++i) v = (v << 8) | p[i];
    return v;
}

double bitsToDouble(std::uint64_t bits) {
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

void putDouble(std::uint8_t* at, double d) { std::memcpy(at, &d, sizeof d); }
void putDay(std::uint8_t* at, std::int32_t day) { std::memcpy(at, &day, sizeof day); }

// Level-7 doubles sort as bytes: positive values have the top bit set,
// negative values have every bit inverted.
double level7Double(const std::uint8_t* p) {
    std::uint64_t bits = be64(p);
    if (bits & 0x8000000000000000ull)
        bits &= ~0x8000000000000000ull;
    else
        bits = ~bits;
    return bitsToDouble(bits);
}

// The day number of a full calendar date, or the invalid date; the same
// rule as the calendar's, without asking for the current year on every
// field of every record.
DayNumber fastDayNumber(int year, int month, int day) {
    if (year < 1600 || year > 2999 || day > daysInMonth(month, year)) return kInvalidDate;
    int y = year - 1600, m = month;
    if (m <= 2) {
        --y;
        m += 12;
    }
    if (y < 0) return kInvalidDate;
    long days = 365L * y + y / 4 - y / 100 + y / 400 + (153 * (m - 3) + 2) / 5 + day - 1;
    return isValidDay(static_cast<DayNumber>(days)) ? static_cast<DayNumber>(days) : kInvalidDate;
}

// Copies of field-sized runs: overlapping fixed-size moves for the short
// ones (an inlined string instruction costs more than the copy itself),
// the library's copy for the long ones.
[[gnu::noinline]] void longCopy(void* to, const void* from, std::size_t n) { std::memcpy(to, from, n); }

inline void copyField(std::uint8_t* to, const std::uint8_t* from, std::size_t n) {
    if (n >= 16 && n <= 32) {
        std::memcpy(to, from, 16);
        std::memcpy(to + n - 16, from + n - 16, 16);
    } else if (n >= 8 && n < 16) {
        std::memcpy(to, from, 8);
        std::memcpy(to + n - 8, from + n - 8, 8);
    } else if (n >= 4 && n < 8) {
        std::memcpy(to, from, 4);
        std::memcpy(to + n - 4, from + n - 4, 4);
    } else if (n < 4) {
        for (std::size_t i = 0; i < n; ++i) to[i] = from[i];
    } else {
        longCopy(to, from, n);
    }
}

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// The rule of IsInvalidNumberText over a run of characters.
bool invalidNumber(const char* p, const char* end) {
    while (p < end && isSpace(*p)) ++p;
    bool digit = false, dot = false, sign = false;
    for (; p < end; ++p) {
        char c = *p;
        if (c >= '0' && c <= '9')
            digit = true;
        else if (c == '.' && !dot)
            dot = true;
        else if ((c == '+' || c == '-') && !sign && !digit && !dot)
            sign = true;
        else
            return true;
    }
    return false;
}

}  // namespace

const std::uint8_t* CKzComposite::RecordBytes(TableSlot& slot, std::uint32_t number) {
    RecordBlockCache& c = slot.readAhead;
    const std::uint32_t len = slot.recordLength;
    if (number == 0 || len == 0) return nullptr;
    if (c.firstRecord != 0 && number >= c.firstRecord && number < c.firstRecord + c.recordsHeld) {
        slot.lastRecordRead = number;
        return c.bytes.data() + static_cast<std::size_t>(number - c.firstRecord) * len;
    }
    if (!slot.dataFile.isOpen() && ReopenDataFile(slot) != 0) return nullptr;
    // A scan reads ahead a block of records; a look-up reads one record.
    bool sequential = slot.lastRecordRead != 0 && number == slot.lastRecordRead + 1;
    std::uint32_t want = sequential ? std::max<std::uint32_t>(1, kReadAheadBytes / len) : 1;
    if (slot.recordCount >= number) want = std::min(want, slot.recordCount - number + 1);
    std::size_t bytes = static_cast<std::size_t>(want) * len;
    if (c.bytes.size() < bytes) c.bytes.resize(bytes);
    c.clear();
    std::int64_t pos = static_cast<std::int64_t>(number - 1) * len + slot.headerLength;
    std::int64_t got = slot.dataFile.seek(pos) ? zread(slot.dataFile, c.bytes.data(), bytes) : -1;
    slot.dataUseStamp = useCounter++;
    slot.lastRecordRead = number;
    if (got < static_cast<std::int64_t>(len)) {
        // A record cut short by the end of the file (or a failed read): what
        // arrived is kept, the rest reads as blanks, and the error is noted.
        std::size_t have = got > 0 ? static_cast<std::size_t>(got) : 0;
        std::memset(c.bytes.data() + have, ' ', len - have);
        if (lastError == 0) lastError = kEngTableReadError;
        errorTable = &slot;
        return c.bytes.data();
    }
    c.firstRecord = number;
    c.recordsHeld = static_cast<std::uint32_t>(got / len);
    return c.bytes.data();
}

bool CKzComposite::IsRecordDeleted(TableSlot& slot, std::uint32_t number) {
    const std::uint8_t* r = RecordBytes(slot, number);
    return r && r[0] == '*';
}

bool CKzComposite::IsInvalidNumberText(const char* text) { return invalidNumber(text, text + std::strlen(text)); }

void CKzComposite::ClearFieldValue(FieldEntry& entry) {
    if (!(entry.fieldFlags & evalMask) || !entry.value) return;
    std::uint8_t* v = entry.value;
    std::uint32_t type = entry.valueType();
    if (type & kFfNumeric) {
        putDouble(v, kBlankNumber);
    } else if (type & kFfLogical) {
        v[0] = 0;
    } else if (type & (kFfDate | kFfDateTime | kFfTime)) {
        putDay(v, kBlankDate);
        putDouble(v + 4, kBlankNumber);
    } else if (type & kFfMemo) {
        v[0] = 0;
        MemoValueHeader* h = memoHeaderOf(v);
        h->readOffset = 0;
        h->memoStart = 0;
        h->mergeField = nullptr;
        h->memoFlags = static_cast<std::uint8_t>((h->memoFlags & kMemoFromTextFile) | kMemoMustRead);
    } else {
        v[0] = 0;
    }
}

// ---------------------------------------------------------------- date keys

int CKzComposite::KeyToJulianDate(const char* text8, double& out) {
    DateRecord d;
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
    auto day = static_cast<DayNumber>(whole);  // truncated toward zero
    DateRecord d = dateOfDay(day);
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
    out = static_cast<double>(day) + kJulianOffset + micros / 8.64e10;
}

void CKzComposite::JulianDateToDateTime(double julian, std::int32_t& day, double& micros) {
    double whole = std::floor(julian - kJulianOffset);
    if (!(whole > static_cast<double>(kBlankDate) && whole < static_cast<double>(kInvalidDate))) {
        day = kInvalidDate;
        micros = kBlankNumber;
        return;
    }
    day = static_cast<std::int32_t>(whole);
    micros = (julian - std::floor(julian)) * 8.64e10;
}

// ---------------------------------------------------------------- previous values

void CKzComposite::KeepPreviousTableValues(int slotIndex) {
    for (auto& f : fields) {
        if (f->tableSlot != slotIndex || f->isUserDefined() || f->isDuplicate()) continue;
        if (!(f->fieldFlags & evalMask)) continue;
        KeepPreviousValue(*f);
    }
}

void CKzComposite::KeepPreviousChainValues(FieldEntry* first) {
    std::size_t guard = 0;
    for (FieldEntry* e = first; e && guard <= fields.size(); e = e->evalNext, ++guard) {
        if (e->isDuplicate()) continue;
        if (!e->isUserDefined()) {
            if (e->tableSlot < kMaxTables) KeepPreviousTableValues(e->tableSlot);
            continue;
        }
        bool pageOnly = (e->fieldFlags & kFfPageDepend) && !(e->fieldFlags & kFfRecordNumberDepend);
        bool preTotal = (e->kindFlags & (kKfTotal | kKfPreTotal)) == (kKfTotal | kKfPreTotal);
        if ((e->fieldFlags & evalMask) && !pageOnly && !preTotal) KeepPreviousValue(*e);
    }
}

// ---------------------------------------------------------------- lmfrdflds

void CKzComposite::lmfrdflds(TableSlot& slot) {
    const bool hasRecord = slot.recordNumber != 0;
    const int idx = SlotIndex(&slot);

    if (slot.state & kStNoKeepPrevious) {
        slot.state &= ~static_cast<std::uint32_t>(kStNoKeepPrevious);
    } else if (idx == 0 || (slot.relationFlags & kRelScan)) {
        KeepPreviousTableValues(idx);
        TableSlot* first = &slot;
        for (std::size_t guard = 0; first->previousSibling && guard < kMaxTables; ++guard)
            first = first->previousSibling;
        if (first->fieldChain >= 0) KeepPreviousChainValues(GetFieldEntry(first->fieldChain));
        if (!slot.firstChild) KeepPreviousChainValues(afterTablesChain);
        if (idx == 0) {
            KeepPreviousChainValues(tableFreeChain);
            // The text-file blocks change with the master record too.
            KeepPreviousTableValues(kClassTextFile);
        }
    }

    if (slot.state & kStSameRecord) {
        slot.state &= ~static_cast<std::uint32_t>(kStSameRecord);
        return;
    }

    const std::uint8_t* record = nullptr;
    if (hasRecord) {
        record = RecordBytes(slot, slot.recordNumber);
        if (!record) {
            if (lastError == 0) lastError = kEngTableReadError;
            errorTable = &slot;
            return;
        }
        if (!recordText.empty() && recordText.size() > slot.recordLength) {
            std::memcpy(recordText.data(), record, slot.recordLength);
            recordText[slot.recordLength] = 0;
        }
    }

    if (slot.nullFlagsLength > 0) {
        if (slot.nullFlags.size() < static_cast<std::size_t>(slot.nullFlagsLength))
            slot.nullFlags.assign(static_cast<std::size_t>(slot.nullFlagsLength), 0);
        if (record)
            std::memcpy(slot.nullFlags.data(), record + slot.nullFlagsOffset,
                        static_cast<std::size_t>(slot.nullFlagsLength));
        else
            std::fill(slot.nullFlags.begin(), slot.nullFlags.end(), 0);
    }
    auto bitSet = [&](int n) {
        if (n <= 0 || slot.nullFlags.empty()) return false;
        std::size_t byte = static_cast<std::size_t>(n - 1) / 8;
        return byte < slot.nullFlags.size() && (slot.nullFlags[byte] >> ((n - 1) % 8) & 1) != 0;
    };

    const std::uint32_t readLimit = longFieldReads ? 512 : 254;
    const bool ansi = dbCharsAnsi != 0;

    for (auto& fp : fields) {
        FieldEntry& e = *fp;
        if (e.tableSlot != idx || (e.fieldFlags & (kFfUserDefined | kFfDuplicate)) || !(e.fieldFlags & evalMask))
            continue;
        e.valueState = 0;
        if (!e.value) continue;
        if (!record || bitSet(e.nullBit)) {
            ClearFieldValue(e);
            if (record) e.valueState |= kVsBlank;
            continue;
        }
        // An entry left from an earlier file of this slot (a table being
        // replaced) may not fit this file's records: it reads as empty.
        if (e.recordOffset < 1 || e.width < 0 ||
            static_cast<std::uint64_t>(e.recordOffset) + static_cast<std::uint64_t>(e.width) > slot.recordLength) {
            ClearFieldValue(e);
            continue;
        }
        const std::uint8_t* bytes = record + e.recordOffset;
        const std::uint32_t stored = static_cast<std::uint32_t>(e.width);
        std::uint8_t* v = e.value;
        const std::uint32_t type = e.valueType();

        if (type & kFfMemo) {
            decodeMemoPointer(slot, e, bytes, stored);
            continue;
        }
        if (type & kFfDateTime) {
            if (stored < 8) {
                ClearFieldValue(e);
                continue;
            }
            if (e.typeLetter == '@') {
                if (be64(bytes) == 0) {
                    ClearFieldValue(e);
                    continue;
                }
                // Milliseconds since the day before 1 January of year 1; the
                // stored form may or may not carry the sign-bit flip.
                std::uint64_t bits = be64(bytes);
                double ms =
                    (bits & 0x8000000000000000ull) ? bitsToDouble(bits & ~0x8000000000000000ull) : bitsToDouble(bits);
                if (!std::isfinite(ms) || ms < 0) {
                    ClearFieldValue(e);
                    continue;
                }
                double days = std::floor(ms / 86400000.0);
                double dayNumber = days + 1721425.0 - kJulianOffset;
                // Beyond what a day number holds: an unreadable date.
                if (!(dayNumber > static_cast<double>(kBlankDate) && dayNumber < static_cast<double>(kInvalidDate))) {
                    putDay(v, kInvalidDate);
                    putDouble(v + 4, kBlankNumber);
                    continue;
                }
                putDay(v, static_cast<std::int32_t>(dayNumber));
                putDouble(v + 4, (ms - days * 86400000.0) * 1000.0);
                continue;
            }
            std::uint32_t w1 = le32(bytes), w2 = le32(bytes + 4);
            if (w1 == 0 && w2 == 0) {
                ClearFieldValue(e);
                continue;
            }
            // A julian day beyond what a day number holds is an unreadable
            // date, not a day number wrapped around (nor the blank date).
            const std::int64_t dayNumber = static_cast<std::int64_t>(w1) - kJulianOffset;
            const bool inRange = dayNumber > static_cast<std::int64_t>(kBlankDate) &&
                                 dayNumber < static_cast<std::int64_t>(kInvalidDate);
            putDay(v, inRange ? static_cast<std::int32_t>(dayNumber) : kInvalidDate);
            putDouble(v + 4, static_cast<double>((static_cast<std::uint64_t>(w2) + 1) / 1000) * 1000000.0);
            continue;
        }
        if (type & kFfDate) {
            // YYYYMMDD; all blanks give the blank date, anything unreadable
            // the invalid date.
            std::uint32_t n = std::min<std::uint32_t>(stored, 8);
            bool allBlank = true;
            for (std::uint32_t i = 0; i < n; ++i)
                if (bytes[i] != ' ' && bytes[i] != 0) allBlank = false;
            DayNumber day = kInvalidDate;
            if (allBlank) {
                day = kBlankDate;
            } else if (n == 8) {
                int y = 0, m = 0, d = 0;
                bool ok = true;
                for (int i = 0; i < 8; ++i) {
                    if (bytes[i] < '0' || bytes[i] > '9') {
                        ok = false;
                        break;
                    }
                    int dig = bytes[i] - '0';
                    if (i < 4)
                        y = y * 10 + dig;
                    else if (i < 6)
                        m = m * 10 + dig;
                    else
                        d = d * 10 + dig;
                }
                if (ok && m >= 1 && m <= 12 && d >= 1 && d <= 31) {
                    if (y >= 100) {
                        day = fastDayNumber(y, m, d);
                    } else {
                        // Two-digit years are taken in the current century.
                        DateRecord rec;
                        rec.year = y;
                        rec.month = static_cast<std::uint8_t>(m);
                        rec.day = static_cast<std::uint8_t>(d);
                        DayNumber out;
                        if (dateToDayNumber(rec, out) == 0) day = out;
                    }
                }
            }
            putDay(v, day);
            putDouble(v + 4, kBlankNumber);
            continue;
        }
        if (type & kFfNumeric) {
            double d = 0;
            switch (e.typeLetter) {
            case 'B':
                if (stored >= 8) std::memcpy(&d, bytes, 8);
                break;
            case '+':
                if (stored >= 4) {
                    std::uint32_t u =
                        (static_cast<std::uint32_t>(bytes[0]) << 24) | (bytes[1] << 16) | (bytes[2] << 8) | bytes[3];
                    d = u == 0 ? 0.0 : static_cast<double>(static_cast<std::int32_t>(u ^ 0x80000000u));
                }
                break;
            case 'O':
                if (stored >= 8) d = level7Double(bytes);
                break;
            case 'Y':
                if (stored >= 8) {
                    std::int64_t q;
                    std::memcpy(&q, bytes, 8);
                    d = static_cast<double>(q) / 10000.0;
                }
                break;
            case 'I':
                if (stored >= 4) d = static_cast<double>(static_cast<std::int32_t>(le32(bytes)));
                break;
            default: {
                // The stored text ends at a NUL, if any, and its trailing blanks.
                std::uint32_t n = std::min<std::uint32_t>(stored, readLimit);
                const char* text = reinterpret_cast<const char*>(bytes);
                if (const void* nul = std::memchr(text, 0, n))
                    n = static_cast<std::uint32_t>(static_cast<const char*>(nul) - text);
                while (n > 0 && text[n - 1] == ' ') --n;
                const char* end = text + n;
                if (n == 0) {
                    d = kBlankNumber;
                } else if (invalidNumber(text, end)) {
                    d = 0;
                    e.valueState |= kVsBlank;
                } else {
                    // Up to 30 characters of the number itself: counted
                    // from its first character, so that a number aligned
                    // right in a wide field is read too.
                    const char* p = text;
                    while (p < end && isSpace(*p)) ++p;
                    if (p < end && *p == '+') ++p;
                    const char* last = std::min<const char*>(p + 30, end);
                    auto r = std::from_chars(p, last, d, std::chars_format::general);
                    if (r.ec != std::errc()) d = 0;
                }
            }
            }
            putDouble(v, d);
            continue;
        }
        if (type & kFfLogical) {
            unsigned char c = stored ? bytes[0] : ' ';
            v[0] = (c == 'T' || c == 't' || c == 'Y' || c == 'y') ? 1 : 0;
            v[1] = 0;
            continue;
        }
        // Character (C, and the variable-length V and Q).
        std::uint32_t n = std::min(stored, readLimit);
        if ((e.typeLetter == 'V' || e.typeLetter == 'Q') && bitSet(e.varLengthBit) && stored > 0)
            n = std::min<std::uint32_t>(n, bytes[stored - 1]);
        if (e.typeLetter == 'Q') {
            copyField(v, bytes, n);
            v[n] = 0;
            continue;
        }
        while (n > 0 && bytes[n - 1] == ' ') --n;
        copyField(v, bytes, n);
        v[n] = 0;
        if (!ansi && n) codepage::oemToAnsi(oemCodePage, reinterpret_cast<char*>(v), n);
    }
    slot.dataUseStamp = useCounter++;

    if (recordCallback && recordCallback() != 0) cancelled = 1;
}

}  // namespace kz
