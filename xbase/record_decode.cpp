// Decoding a table's current record into the value buffers of its field
// entries. Records come from the slot's read-ahead block, so a scan costs
// one guarded read per block of records, never one per field.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "model/replay_lookahead.h"
#include "model/table_code_page.h"
#include "platform/codepage/codepage.h"
#include "services/calendar.h"
#include "xbase/index/index_bytes.h"
#include "xbase/stored_number.h"
#include "xbase/xbase_tables.h"

namespace kz {

using index_bytes::le32;

namespace {

constexpr std::size_t kReadAheadBytes = 64 * 1024;
// How many records ahead a replay's next record is fetched: enough for the
// fetches of several records to be under way at once.
constexpr std::size_t kPrefetchAhead = 16;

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

// Trailing blanks of a field. A field of eight bytes or more is looked at
// a word at a time, the last other byte found from the word's highest set
// bit; once fewer than eight bytes are left, the word is the field's first
// (its bytes past the end are blanks already passed).
inline std::uint32_t withoutTrailingBlanks(const std::uint8_t* bytes, std::uint32_t n) {
    constexpr std::uint64_t kBlanks = 0x2020202020202020ull;
    if constexpr (std::endian::native == std::endian::little) {
        if (n >= 8) {
            for (;;) {
                const std::uint32_t at = n >= 8 ? n - 8 : 0;
                std::uint64_t word;
                std::memcpy(&word, bytes + at, 8);
                if (const std::uint64_t other = word ^ kBlanks; other != 0)
                    return at + static_cast<std::uint32_t>((63 - std::countl_zero(other)) >> 3) + 1;
                if (at == 0) return 0;
                n = at;
            }
        }
    }
    while (n > 0 && bytes[n - 1] == ' ') --n;
    return n;
}

// YYYYMMDD: all blanks (or NULs) give the blank date, anything unreadable
// the invalid date.
DayNumber storedDate(const std::uint8_t* bytes, std::uint32_t stored) {
    const std::uint32_t n = std::min<std::uint32_t>(stored, 8);
    if (n < 8) {
        for (std::uint32_t i = 0; i < n; ++i)
            if (bytes[i] != ' ' && bytes[i] != 0) return kInvalidDate;
        return kBlankDate;
    }
    // The eight bytes as one word: a byte ORed with a blank stays a blank
    // only if it was a blank or a NUL; a digit has the high half 3, and
    // adding 6 keeps it 3 (no byte carries into the next: the high half is
    // at most 4 then).
    constexpr std::uint64_t kBlanks = 0x2020202020202020ull, kHigh = 0xF0F0F0F0F0F0F0F0ull,
                            kDigitHigh = 0x3030303030303030ull, kSix = 0x0606060606060606ull;
    std::uint64_t word;
    std::memcpy(&word, bytes, 8);
    if ((word | kBlanks) == kBlanks) return kBlankDate;
    if ((word & kHigh) != kDigitHigh || ((word + kSix) & kHigh) != kDigitHigh) return kInvalidDate;
    auto digit = [bytes](int i) { return bytes[i] - '0'; };
    const int y = digit(0) * 1000 + digit(1) * 100 + digit(2) * 10 + digit(3);
    const int m = digit(4) * 10 + digit(5), d = digit(6) * 10 + digit(7);
    if (m < 1 || m > 12 || d < 1 || d > 31) return kInvalidDate;
    if (y >= 100) return fastDayNumber(y, m, d);
    // Two-digit years are taken in the current century.
    DateRecord rec;
    rec.year = y;
    rec.month = static_cast<std::uint8_t>(m);
    rec.day = static_cast<std::uint8_t>(d);
    DayNumber out;
    return dateToDayNumber(rec, out) == 0 ? out : kInvalidDate;
}

DecodeKind decodeKindOf(const FieldEntry& e, std::uint32_t recordLength) {
    // An entry left from an earlier file of this slot (a table being
    // replaced) may not fit this file's records: it reads as empty.
    if (e.recordOffset < 1 || e.width < 0 ||
        static_cast<std::uint64_t>(e.recordOffset) + static_cast<std::uint64_t>(e.width) > recordLength)
        return DecodeKind::Clear;
    const std::uint32_t type = e.valueType();
    const auto stored = static_cast<std::uint32_t>(e.width);
    if (type & kFfMemo) return DecodeKind::Memo;
    if (type & kFfDateTime) {
        if (stored < 8) return DecodeKind::Clear;
        return e.typeLetter == '@' ? DecodeKind::DateTimeAt : DecodeKind::DateTime;
    }
    if (type & kFfDate) return DecodeKind::Date;
    if (type & kFfNumeric) {
        switch (e.typeLetter) {
        case 'B': return stored >= 8 ? DecodeKind::Double : DecodeKind::Zero;
        case '+': return stored >= 4 ? DecodeKind::Int4Flipped : DecodeKind::Zero;
        case 'O': return stored >= 8 ? DecodeKind::Level7Double : DecodeKind::Zero;
        case 'Y': return stored >= 8 ? DecodeKind::Currency : DecodeKind::Zero;
        case 'I': return stored >= 4 ? DecodeKind::Int4 : DecodeKind::Zero;
        default: return DecodeKind::NumberText;
        }
    }
    if (type & kFfLogical) return DecodeKind::Logical;
    return e.typeLetter == 'Q' ? DecodeKind::TextRaw : DecodeKind::Text;
}

}  // namespace

const std::uint8_t* XbaseTables::RecordBytes(TableSlot& slot, std::uint32_t number) {
    return recordBytes(slot, files(slot), number);
}

const std::uint8_t* XbaseTables::recordBytes(TableSlot& slot, XbaseTableFiles& f, std::uint32_t number) {
    RecordBlockCache& c = f.readAhead;
    const std::uint32_t len = slot.recordLength;
    if (number == 0 || len == 0) return nullptr;
    if (c.firstRecord != 0 && number >= c.firstRecord && number < c.firstRecord + c.recordsHeld) {
        f.lastRecordRead = number;
        return c.bytes.data() + static_cast<std::size_t>(number - c.firstRecord) * len;
    }
    if (!f.dataFile.isOpen() && ReopenDataFile(slot) != EngineError::Ok) return nullptr;
    // A scan reads ahead a block of records; a look-up reads one record.
    bool sequential = f.lastRecordRead != 0 && number == f.lastRecordRead + 1;
    std::uint32_t want = sequential ? std::max<std::uint32_t>(1, kReadAheadBytes / len) : 1;
    if (slot.recordCount >= number) want = std::min(want, slot.recordCount - number + 1);
    std::size_t bytes = static_cast<std::size_t>(want) * len;
    if (c.bytes.size() < bytes) c.bytes.resize(bytes);
    c.clear();
    std::int64_t pos = static_cast<std::int64_t>(number - 1) * len + f.headerLength;
    // A replay in sorted order reads at random: the record it will want
    // some reads from now is fetched ahead while this one is read.
    if (!sequential && f.randomReads.inPass())
        if (const std::uint32_t next = ReplayedRecordAhead(model_, slot, kPrefetchAhead); next > 0)
            f.randomReads.prefetch(static_cast<std::int64_t>(next - 1) * len + f.headerLength, len);
    // A block in file order is one read call into the block (during a
    // pass without asking for locks each time); a record at random comes
    // from the pass's mapping.
    std::int64_t got = sequential ? f.randomReads.readInOrder(f.dataFile, pos, c.bytes.data(), bytes)
                                  : f.randomReads.read(f.dataFile, pos, c.bytes.data(), bytes);
    f.dataUseStamp = useCounter_++;
    f.lastRecordRead = number;
    if (got < static_cast<std::int64_t>(len)) {
        // A record cut short by the end of the file (or a failed read): what
        // arrived is kept, the rest reads as blanks, and the error is noted.
        std::size_t have = got > 0 ? static_cast<std::size_t>(got) : 0;
        std::memset(c.bytes.data() + have, ' ', len - have);
        if (model_.engine.lastError == EngineError::Ok) model_.engine.lastError = EngineError::TableReadError;
        model_.engine.errorTable = &slot;
        return c.bytes.data();
    }
    c.firstRecord = number;
    c.recordsHeld = static_cast<std::uint32_t>(got / len);
    return c.bytes.data();
}

bool XbaseTables::IsRecordDeleted(TableSlot& slot, std::uint32_t number) {
    const std::uint8_t* r = RecordBytes(slot, number);
    return r && r[0] == '*';
}

// ---------------------------------------------------------------- lmfrdflds

DecodePlan& XbaseTables::decodePlan(TableSlot& slot, int slotIndex, XbaseTableFiles& f) {
    CKzComposite& m = model_;
    DecodePlan& plan = f.plan;
    // During a pass the field list and its flags stand still: the plan made
    // on the first record serves the pass. Outside one it is made afresh.
    if (plan.made && plan.forPass && inPass_ && plan.fieldList == m.fields.data() &&
        plan.fieldCount == m.fields.size() && plan.evalMask == m.engine.evalMask &&
        plan.recordLength == slot.recordLength)
        return plan;
    plan.steps.clear();
    plan.keepsPrevious = false;
    const std::uint32_t evalMask = m.engine.evalMask;
    for (const auto& fp : m.fields) {
        FieldEntry& e = *fp;
        if ((e.fieldFlags & kFfKeepPrevious) || (e.useFlags & 0x10000)) plan.keepsPrevious = true;
        if (e.tableSlot != slotIndex || (e.fieldFlags & (kFfUserDefined | kFfDuplicate)) || !(e.fieldFlags & evalMask))
            continue;
        DecodeStep step;
        step.entry = &e;
        step.offset = static_cast<std::uint32_t>(e.recordOffset);
        step.width = static_cast<std::uint32_t>(e.width);
        step.nullBit = e.nullBit;
        step.varBit = (e.typeLetter == 'V' || e.typeLetter == 'Q') ? e.varLengthBit : 0;
        step.kind = decodeKindOf(e, slot.recordLength);
        plan.steps.push_back(step);
    }
    plan.made = true;
    plan.forPass = inPass_;
    plan.fieldList = m.fields.data();
    plan.fieldCount = m.fields.size();
    plan.evalMask = evalMask;
    plan.recordLength = slot.recordLength;
    return plan;
}

void XbaseTables::lmfrdflds(TableSlot& slot) {
    CKzComposite& m = model_;
    // A look-up that kept its record by an unchanged key: its values stand
    // and it keeps no previous ones, so nothing is looked at.
    if ((slot.state & kStSameRecord) && !(slot.relationFlags & kRelScan) && m.Slot(0) != &slot) {
        slot.state &= ~static_cast<std::uint32_t>(kStSameRecord | kStNoKeepPrevious);
        return;
    }
    const bool hasRecord = slot.recordNumber != 0;
    const int idx = m.SlotIndex(&slot);
    XbaseTableFiles& f = idx >= 0 ? files_[static_cast<std::size_t>(idx)] : files(slot);
    const DecodePlan& plan = decodePlan(slot, idx, f);

    if (slot.state & kStNoKeepPrevious) {
        slot.state &= ~static_cast<std::uint32_t>(kStNoKeepPrevious);
    } else if ((idx == 0 || (slot.relationFlags & kRelScan)) && (plan.keepsPrevious || m.engine.keepAllPrevious) &&
               !m.engine.previousUnread) {
        // Only when some value keeps its previous one or feeds a chart:
        // otherwise this walks every chain to do nothing.
        m.KeepPreviousTableValues(idx);
        TableSlot* first = &slot;
        for (std::size_t guard = 0; first->previousSibling && guard < kMaxTables; ++guard)
            first = first->previousSibling;
        if (first->fieldChain >= 0) m.KeepPreviousChainValues(m.GetFieldEntry(first->fieldChain));
        if (!slot.firstChild) m.KeepPreviousChainValues(m.chains.afterTablesChain);
        if (idx == 0) {
            m.KeepPreviousChainValues(m.chains.tableFreeChain);
            // The text-file blocks change with the master record too.
            m.KeepPreviousTableValues(kClassTextFile);
        }
    }

    if (slot.state & kStSameRecord) {
        slot.state &= ~static_cast<std::uint32_t>(kStSameRecord);
        return;
    }

    const std::uint8_t* record = nullptr;
    if (hasRecord) {
        // A sorted replay offers the bytes the sort carried: no read of the
        // table at random then.
        record = excerptRecord(slot, f, plan, slot.recordNumber);
        if (!record) record = recordBytes(slot, f, slot.recordNumber);
        if (!record) {
            if (m.engine.lastError == EngineError::Ok) m.engine.lastError = EngineError::TableReadError;
            m.engine.errorTable = &slot;
            return;
        }
        if (!m.recordText.empty() && m.recordText.size() > slot.recordLength) {
            std::memcpy(m.recordText.data(), record, slot.recordLength);
            m.recordText[slot.recordLength] = 0;
        }
    }

    if (f.nullFlagsLength > 0) {
        if (f.nullFlags.size() < static_cast<std::size_t>(f.nullFlagsLength))
            f.nullFlags.assign(static_cast<std::size_t>(f.nullFlagsLength), 0);
        if (record)
            std::memcpy(f.nullFlags.data(), record + f.nullFlagsOffset, static_cast<std::size_t>(f.nullFlagsLength));
        else
            std::fill(f.nullFlags.begin(), f.nullFlags.end(), 0);
    }
    auto bitSet = [&](int n) {
        if (n <= 0 || f.nullFlags.empty()) return false;
        std::size_t byte = static_cast<std::size_t>(n - 1) / 8;
        return byte < f.nullFlags.size() && (f.nullFlags[byte] >> ((n - 1) % 8) & 1) != 0;
    };

    // The model's settings are read once: every value written below is a
    // byte store the compiler must assume could change them.
    const std::uint32_t readLimit = m.engine.longFieldReads ? 512 : 254;
    // The code page table is looked up on the first text that needs it:
    // most records hold only ASCII text.
    const unsigned char* toAnsi = nullptr;
    bool toAnsiLooked = false;

    for (const DecodeStep& step : plan.steps) {
        FieldEntry& e = *step.entry;
        e.valueState = 0;
        std::uint8_t* v = e.value;
        if (!v) continue;
        if (!record || bitSet(step.nullBit)) {
            m.ClearFieldValue(e);
            if (record) e.valueState |= kVsBlank;
            continue;
        }
        const std::uint8_t* bytes = record + step.offset;
        const std::uint32_t stored = step.width;

        switch (step.kind) {
        case DecodeKind::Clear: m.ClearFieldValue(e); break;
        case DecodeKind::Memo: decodeMemoPointer(slot, f, e, bytes, stored); break;
        case DecodeKind::DateTimeAt: {
            // Milliseconds since the day before 1 January of year 1; the
            // stored form may or may not carry the sign-bit flip.
            const std::uint64_t bits = be64(bytes);
            if (bits == 0) {
                m.ClearFieldValue(e);
                break;
            }
            double ms =
                (bits & 0x8000000000000000ull) ? bitsToDouble(bits & ~0x8000000000000000ull) : bitsToDouble(bits);
            if (!std::isfinite(ms) || ms < 0) {
                m.ClearFieldValue(e);
                break;
            }
            double days = std::floor(ms / 86400000.0);
            double dayNumber = days + 1721425.0 - kJulianOffset;
            // Beyond what a day number holds: an unreadable date.
            if (!(dayNumber > static_cast<double>(kBlankDate) && dayNumber < static_cast<double>(kInvalidDate))) {
                putDay(v, kInvalidDate);
                putDouble(v + 4, kBlankNumber);
                break;
            }
            putDay(v, static_cast<std::int32_t>(dayNumber));
            putDouble(v + 4, (ms - days * 86400000.0) * 1000.0);
            break;
        }
        case DecodeKind::DateTime: {
            std::uint32_t w1 = le32(bytes), w2 = le32(bytes + 4);
            if (w1 == 0 && w2 == 0) {
                m.ClearFieldValue(e);
                break;
            }
            // A julian day beyond what a day number holds is an unreadable
            // date, not a day number wrapped around (nor the blank date).
            const std::int64_t dayNumber = static_cast<std::int64_t>(w1) - kJulianOffset;
            const bool inRange = dayNumber > static_cast<std::int64_t>(kBlankDate) &&
                                 dayNumber < static_cast<std::int64_t>(kInvalidDate);
            putDay(v, inRange ? static_cast<std::int32_t>(dayNumber) : kInvalidDate);
            putDouble(v + 4, static_cast<double>((static_cast<std::uint64_t>(w2) + 1) / 1000) * 1000000.0);
            break;
        }
        case DecodeKind::Date:
            putDay(v, storedDate(bytes, stored));
            putDouble(v + 4, kBlankNumber);
            break;
        case DecodeKind::NumberText: {
            double d = 0;
            switch (readStoredNumber(reinterpret_cast<const char*>(bytes), std::min(stored, readLimit), d)) {
            case StoredNumber::Blank: d = kBlankNumber; break;
            case StoredNumber::Invalid:
                d = 0;
                e.valueState |= kVsBlank;
                break;
            case StoredNumber::Value: break;
            }
            putDouble(v, d);
            break;
        }
        case DecodeKind::Zero: putDouble(v, 0); break;
        case DecodeKind::Double: {
            double d;
            std::memcpy(&d, bytes, 8);
            putDouble(v, d);
            break;
        }
        case DecodeKind::Int4Flipped: {
            const std::uint32_t u =
                (static_cast<std::uint32_t>(bytes[0]) << 24) | (bytes[1] << 16) | (bytes[2] << 8) | bytes[3];
            putDouble(v, u == 0 ? 0.0 : static_cast<double>(static_cast<std::int32_t>(u ^ 0x80000000u)));
            break;
        }
        case DecodeKind::Level7Double: putDouble(v, level7Double(bytes)); break;
        case DecodeKind::Currency: {
            std::int64_t q;
            std::memcpy(&q, bytes, 8);
            putDouble(v, static_cast<double>(q) / 10000.0);
            break;
        }
        case DecodeKind::Int4: putDouble(v, static_cast<double>(static_cast<std::int32_t>(le32(bytes)))); break;
        case DecodeKind::Logical: {
            const unsigned char c = stored ? bytes[0] : ' ';
            v[0] = (c == 'T' || c == 't' || c == 'Y' || c == 'y') ? 1 : 0;
            v[1] = 0;
            break;
        }
        case DecodeKind::Text:
        case DecodeKind::TextRaw: {
            // Character (C, and the variable-length V and Q).
            std::uint32_t n = std::min(stored, readLimit);
            if (step.varBit && bitSet(step.varBit) && stored > 0) n = std::min<std::uint32_t>(n, bytes[stored - 1]);
            if (step.kind == DecodeKind::TextRaw) {
                copyField(v, bytes, n);
                v[n] = 0;
                break;
            }
            n = withoutTrailingBlanks(bytes, n);
            copyField(v, bytes, n);
            v[n] = 0;
            // Most text is ASCII, the same in every code page: tested here,
            // without a call, before the table is applied. The test reads
            // the record, not the copy just written (reading that back a
            // word at a time would wait for the stores to land).
            if (n && !codepage::isAscii(reinterpret_cast<const char*>(bytes), n)) {
                if (!toAnsiLooked) {
                    toAnsi = tableToAnsiTable(m.compare, &slot);
                    toAnsiLooked = true;
                }
                if (toAnsi) codepage::convertWithTable(toAnsi, reinterpret_cast<char*>(v), n);
            }
            break;
        }
        }
    }
    f.dataUseStamp = useCounter_++;

    if (m.recordCallback->stopAfterRecord()) m.engine.cancelled = 1;
}

}  // namespace kz
