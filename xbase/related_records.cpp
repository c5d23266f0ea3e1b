// Relation matching over the indexes: seeking the record of a related table
// that matches its link field's value, stepping a table to its next
// matching record (the master table within its scope), the deletion mark
// under the report's deleted-records setting, and the key texts of
// text-key indexes. Keys travel in value form (index_types.h).
#include <cmath>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "services/calendar.h"
#include "services/collation.h"
#include "xbase/index/index_kinds.h"
#include "xbase/index/key_forms.h"
#include "xbase/xbase_tables.h"

namespace kz {

namespace {

std::string doubleKey(double v) { return numberKey(v); }

double julianOfDay(std::int32_t day) { return static_cast<double>(day) + kJulianDayZero; }

// Character keys compare through the process-wide index comparison, which
// reads no further than the length: keys that long are handed over as they
// stand, shorter ones as terminated copies.
int compareText(std::string_view a, std::string_view b, std::size_t length, bool noCase) {
    if (a.size() >= length && b.size() >= length) return textCompareLen(a.data(), b.data(), length, false, noCase);
    const std::string x(a.substr(0, length));
    const std::string y(b.substr(0, length));
    return textCompareLen(x.c_str(), y.c_str(), length, false, noCase);
}

// Whether keys whose bytes differ over the length can compare equal: not
// under the plain byte comparison (it reads 251 bytes at most), as a link
// key holds no terminator; only case-combined or ordered by rules.
bool bytesDecide(std::size_t length, bool noCase) {
    return !noCase && length <= 251 && currentComparisonHooks().textCompareLen == &defaultTextCompareLen;
}

std::string_view bytesOf(const std::vector<std::uint8_t>& v) {
    return {reinterpret_cast<const char*>(v.data()), v.size()};
}

// The key a character link builds from its text: the text's bytes (cut to
// the partial-match length; the space-dot character as a blank when
// softened), then the pad character up to the key length.
struct TextLinkKey {
    const char* text = nullptr;
    std::size_t length = 0;    // bytes taken from the text
    std::size_t compared = 0;  // bytes that decide a match
    char pad = ' ';
    int spaceDot = -1;    // the character made a blank, or -1
    bool longer = false;  // the text does not fit the key: no match
};

inline TextLinkKey textLinkKey(const CKzComposite& m, const TableSlot& s, const FieldEntry& link, const IndexHandle* h,
                               std::size_t keySize) {
    TextLinkKey k;
    k.text = (link.valueType() & kFfLogical) ? (link.logicalValue() ? "T" : "F") : link.textValue();
    // Measured no further than one past the key: a longer text is no match.
    k.length = strnlen(k.text, keySize + 1);
    const bool partial = s.partialMatchLength > 0;
    if (partial) k.length = std::min<std::size_t>(k.length, static_cast<std::size_t>(s.partialMatchLength));
    k.longer = k.length >= keySize + 1;
    k.compared = partial ? std::min<std::size_t>(static_cast<std::size_t>(s.partialMatchLength), keySize) : keySize;
    k.pad = partial && h && h->descending ? '\xFF' : ' ';
    const int spaceDot = static_cast<unsigned char>(m.compare.spaceDotChar);
    // A blank or the terminator made a blank changes nothing.
    if ((m.settings.softenDbFields || (link.fieldFlags & kFfCalculation) || link.isTotal()) && spaceDot != ' ' &&
        spaceDot != 0)
        k.spaceDot = spaceDot;
    return k;
}

bool holdsByte(std::uint64_t word, int byte) {
    constexpr std::uint64_t kOnes = 0x0101010101010101ull;
    const std::uint64_t v = word ^ (kOnes * static_cast<std::uint8_t>(byte));
    return ((v - kOnes) & ~v & (kOnes * 0x80)) != 0;
}

// Whether a stored key holds the key a link's text builds over its first n
// bytes, without building it: eight bytes at a time while they are the
// text's own, byte by byte where a space-dot character or a difference is.
inline bool storedKeyIs(const std::vector<std::uint8_t>& stored, const TextLinkKey& k, std::size_t n) {
    if (stored.size() < n) return false;
    const std::uint8_t* p = stored.data();
    const std::size_t head = std::min(k.length, n);
    std::size_t i = 0;
    for (; i + 8 <= head; i += 8) {
        std::uint64_t a, b;
        std::memcpy(&a, k.text + i, 8);
        std::memcpy(&b, p + i, 8);
        if (a != b || (k.spaceDot >= 0 && holdsByte(a, k.spaceDot))) break;
    }
    for (; i < head; ++i) {
        const int c = static_cast<unsigned char>(k.text[i]);
        if (p[i] != (c == k.spaceDot ? ' ' : c)) return false;
    }
    for (; i < n; ++i)
        if (p[i] != static_cast<unsigned char>(k.pad)) return false;
    return true;
}

}  // namespace

void XbaseTables::closeIndex(int slotIndex) {
    if (TableSlot* t = model_.Slot(slotIndex)) CloseSlotIndex(*t);
}

EngineError XbaseTables::lmfrdata(int slotIndex) {
    TableSlot* slot = model_.Slot(slotIndex);
    if (!slot || slot->recordNumber == 0) return model_.engine.lastError;
    const std::uint8_t* bytes = RecordBytes(*slot, slot->recordNumber);
    if (!bytes) {
        if (model_.engine.lastError == EngineError::Ok) model_.engine.lastError = EngineError::TableReadError;
        model_.engine.errorTable = slot;
        return model_.engine.lastError;
    }
    if (model_.recordText.size() > slot->recordLength) {
        std::memcpy(model_.recordText.data(), bytes, slot->recordLength);
        model_.recordText[slot->recordLength] = 0;
    }
    if (model_.recordCallback->stopAfterRecord()) model_.engine.cancelled = 1;
    return model_.engine.lastError;
}

MatchStatus XbaseTables::readDeletionFlag(int slotIndex) {
    TableSlot* slot = model_.Slot(slotIndex);
    if (!slot) return MatchStatus::Failed;
    const std::uint8_t* bytes = slot->recordNumber ? RecordBytes(*slot, slot->recordNumber) : nullptr;
    if (!bytes) {
        if (model_.engine.lastError == EngineError::Ok) model_.engine.lastError = EngineError::TableReadError;
        model_.engine.errorTable = slot;
        return MatchStatus::Failed;
    }
    if (!model_.recordText.empty() && model_.recordText.size() > slot->recordLength) {
        std::memcpy(model_.recordText.data(), bytes, slot->recordLength);
        model_.recordText[slot->recordLength] = 0;
    }
    const bool deleted = bytes[0] == '*';
    if (deleted)
        slot->state |= kStDeleted;
    else
        slot->state &= ~static_cast<std::uint32_t>(kStDeleted);
    const bool wanted = deleted ? model_.engine.readDeleted : model_.engine.readUndeleted;
    return wanted ? MatchStatus::Found : MatchStatus::NoMatch;
}

MatchStatus XbaseTables::seekRelatedRecord(int slotIndex) {
    CKzComposite& m = model_;
    TableSlot* s = m.Slot(slotIndex);
    FieldEntry* link = s ? m.GetFieldEntry(s->linkField) : nullptr;
    if (!s || !link) return MatchStatus::NoMatch;
    XbaseTableFiles& f = files(slotIndex);
    MatchStatus kept;
    if (keepsUnchangedTextLink(*s, f, *link, kept)) return kept;
    const bool scan = s->relationFlags & kRelScan;
    const bool byRecordNumber = s->relationFlags & kRelRecordNumber;
    const bool approximate = s->relationFlags & kRelApproximate;

    // 1.
    if (scan) {
        for (TableSlot* t = m.FirstSibling(s); t; t = t->nextSibling)
            t->state &= ~static_cast<std::uint32_t>(kStNoMatch);
        s->state &= ~static_cast<std::uint32_t>(kStNoMatch);
    }
    // 2.
    const bool wasLonger = s->state & kStLinkLonger;
    s->state &= ~static_cast<std::uint32_t>(kStDeleted | kStLinkLonger);
    // 3. A parent without a record: the related record is blank.
    const bool plainField = !(link->fieldFlags & kFfCalculation) && !link->isTotal();
    if (link->tableSlot < 128) {
        const TableSlot* owner = m.Slot(link->tableSlot);
        if (owner && owner->recordNumber == 0 && (!m.settings.blankThruDbFieldsOnly || plainField)) {
            s->recordNumber = 0;
            s->state = (s->state | kStParentNoRecord) & ~static_cast<std::uint32_t>(kStNoMatch);
            return MatchStatus::Found;
        }
    }
    // 4.
    const bool parentHadRecord = !(s->state & kStParentNoRecord);
    s->state &= ~static_cast<std::uint32_t>(kStParentNoRecord);
    auto noMatch = [&] {
        s->state |= kStNoMatch;
        return MatchStatus::NoMatch;
    };
    // A look-up whose key did not change keeps its record (and its missing
    // match).
    const bool mayKeep = !scan && !(s->fileFlags & kSfReplayChanged) && !wasLonger && parentHadRecord;
    auto keep = [&] {
        if (s->state & kStNoMatch) return MatchStatus::NoMatch;
        s->state = (s->state | kStSameRecord) & ~static_cast<std::uint32_t>(kStNoMatch);
        return MatchStatus::Found;
    };

    // 5. The key.
    IndexHandle* h = f.index;
    if (!byRecordNumber && !h) return noMatch();
    const bool textKeys = s->state & kStTextKeys;
    const int keyLength = h ? h->keyLength : 8;
    const std::uint32_t type = link->valueType();
    // Built in one buffer for the whole pass: a link is sought for every record.
    std::string& key = linkKey_;
    key.clear();
    std::size_t compared = 0;  // character keys: the length compared
    bool character = false;
    if (!link->value) return noMatch();
    if (type & kFfNumeric) {
        double v = link->numberValue();
        if (isBlankNumber(v)) v = 0.0;
        if (textKeys) {
            // The key text is written as the index keeps its numbers: its
            // own width and decimals, whatever the link field's decimals.
            const int decimals = h && h->kind == NtxIndex ? h->keyInfo : link->decimals;
            if (FormatKeyText(keyLength, decimals, v, key) != 0) return noMatch();
        } else {
            key = doubleKey(v);
        }
    } else if (type & kFfDate) {
        const std::int32_t day = link->dayValue();
        const bool blank = !isValidDay(day);
        if (textKeys) {
            key = blank ? std::string(8, ' ') : DateKeyText(day);
        } else if (!blank) {
            key = doubleKey(julianOfDay(day));
        } else if (h && isFoxPro(h->kind)) {
            key = doubleKey(0.0);
        } else if (h && h->kind == Sig8410Index) {
            key = doubleKey(kBlankNumber);
        } else {
            // Blank dates sort last in these indexes: the first key at or
            // after a date far beyond the calendar is the blank one.
            std::uint32_t recno = 0;
            std::string found;
            const int r = indexEngine_.SeekIndexKey(h, doubleKey(10000000000.0), recno);
            if ((r != kNavFound && r != kNavNotEqual) || indexEngine_.GetCurrentIndexKey(h, found, recno) != kNavFound)
                return noMatch();
            key = found;
        }
    } else if (type & (kFfDateTime | kFfTime)) {
        const std::int32_t day = link->dayValue();
        double julian = 0.0;
        if (isValidDay(day)) CKzComposite::DateTimeToJulianDate(day, link->timeValue(), julian);
        key = doubleKey(julian);
    } else {
        character = true;
        const std::size_t keySize = static_cast<std::size_t>(keyLength);
        const TextLinkKey k = textLinkKey(m, *s, *link, h, keySize);
        if (k.longer) {
            s->state |= kStLinkLonger;
            return noMatch();
        }
        key.assign(k.text, k.length);
        if (k.spaceDot >= 0) m.ReplaceSpaceDots(key.data());
        key.resize(keySize, k.pad);
        compared = k.compared;
    }
    const bool noCase = m.compare.indexCaseCombined != 0;

    // 6. A look-up whose key did not change keeps its record. The same
    // stored bytes are the same key under any comparison; only keys that
    // differ in their bytes ask the comparison (case, sort order).
    if (mayKeep) {
        const std::vector<std::uint8_t>& previous = s->keyBuffer;
        const auto sameBytes = [&](std::size_t n) {
            return previous.size() >= n && key.size() >= n && std::memcmp(previous.data(), key.data(), n) == 0;
        };
        bool same;
        if (character && !textKeys)
            same = sameBytes(compared) || (previous.size() >= compared && !bytesDecide(compared, noCase) &&
                                           compareText(bytesOf(previous), key, compared, noCase) == 0);
        else
            same = previous.size() == key.size() && sameBytes(key.size());
        if (same) return keep();
    }
    s->keyBuffer.assign(key.begin(), key.end());

    if (byRecordNumber) {
        // 7.
        const double v = link->numberValue();
        if (!std::isfinite(v) || v < 1.0 || v > static_cast<double>(s->recordCount)) return noMatch();
        s->recordNumber = static_cast<std::uint32_t>(v);
        if (readDeletionFlag(slotIndex) != MatchStatus::Found) {
            m.engine.lastError = EngineError::Ok;
            return noMatch();
        }
    } else {
        // 8.
        std::uint32_t recno = 0;
        const int r = indexEngine_.SeekIndexKey(h, key, recno);
        // A page that cannot be read is an error, not a missing record:
        // taken for one, the run would go on with the table blank.
        if (r == kNavNotEqual) {
            std::string reached;
            const int at = indexEngine_.GetCurrentIndexKey(h, reached, recno);
            if (at == kNavError) {
                s->state |= kStNoMatch;
                NoteIndexFailure(*s);
                return MatchStatus::Failed;
            }
            if (at != kNavFound) return noMatch();
            if (!approximate) {
                if (!character) return noMatch();
                if (compareText(reached, key, compared, noCase) != 0) return noMatch();
            }
            s->keyBuffer.assign(reached.begin(), reached.end());
        } else if (r != kNavFound) {
            s->state |= kStNoMatch;
            if (r == kNavError) {
                NoteIndexFailure(*s);
                return MatchStatus::Failed;
            }
            if (IsIndexMemoryError() != EngineError::Ok) return MatchStatus::Failed;
            return MatchStatus::NoMatch;
        }
        s->recordNumber = recno;
    }
    // 9.
    s->state &= ~static_cast<std::uint32_t>(kStNoMatch);
    const MatchStatus flag = readDeletionFlag(slotIndex);
    if (flag == MatchStatus::Failed) {
        s->state |= kStNoMatch;
        return MatchStatus::Failed;
    }
    if (flag == MatchStatus::NoMatch) {
        const MatchStatus next = skipToNextRecord(slotIndex, !approximate);
        if (next != MatchStatus::Found || m.engine.lastError != EngineError::Ok) {
            s->state |= kStNoMatch;
            return m.engine.lastError != EngineError::Ok ? MatchStatus::Failed : MatchStatus::NoMatch;
        }
    }
    // 10.
    s->fileFlags &= ~static_cast<std::uint32_t>(kSfReplayChanged);
    return MatchStatus::Found;
}

bool XbaseTables::keepsUnchangedTextLink(TableSlot& s, const XbaseTableFiles& f, const FieldEntry& link,
                                         MatchStatus& result) {
    // Only a look-up by an index whose link text stands as it was: every
    // other case, and a changed text, takes the whole seek.
    constexpr std::uint32_t kNotText = kFfNumeric | kFfDate | kFfDateTime | kFfTime | kFfLogical;
    if ((s.relationFlags & (kRelScan | kRelRecordNumber)) || (s.state & (kStLinkLonger | kStParentNoRecord)) ||
        (s.fileFlags & kSfReplayChanged) || !f.index || !link.value || (link.valueType() & kNotText))
        return false;
    if (link.tableSlot < 128) {
        const TableSlot* owner = model_.Slot(link.tableSlot);
        if (owner && owner->recordNumber == 0) return false;
    }
    const std::size_t keySize = static_cast<std::size_t>(f.index->keyLength);
    const TextLinkKey k = textLinkKey(model_, s, link, f.index, keySize);
    if (k.longer) return false;
    // Text keys are whole keys; others compare over the compared length.
    const bool textKeys = s.state & kStTextKeys;
    if (textKeys && s.keyBuffer.size() != keySize) return false;
    if (!storedKeyIs(s.keyBuffer, k, textKeys ? keySize : k.compared)) return false;
    // What the whole seek does on its way to the same answer.
    s.state &= ~static_cast<std::uint32_t>(kStDeleted);
    if (s.state & kStNoMatch) {
        result = MatchStatus::NoMatch;
    } else {
        s.state |= kStSameRecord;
        result = MatchStatus::Found;
    }
    return true;
}

MatchStatus XbaseTables::skipToNextRecord(int slotIndex, bool matchKey) {
    CKzComposite& m = model_;
    TableSlot* s = m.Slot(slotIndex);
    if (!s) return MatchStatus::NoMatch;
    // 1.
    if ((s->relationFlags & kRelRecordNumber) || (s->state & (kStNoMatch | kStParentNoRecord)))
        return MatchStatus::NoMatch;
    IndexHandle* h = files(slotIndex).index;
    if (!h) return MatchStatus::NoMatch;
    const FieldEntry* link = slotIndex > 0 ? m.GetFieldEntry(s->linkField) : nullptr;
    const bool noCase = m.compare.indexCaseCombined != 0;
    const bool textKeys = s->state & kStTextKeys;
    // 2.
    while (!m.engine.cancelled) {
        std::string key;
        std::uint32_t recno = 0;
        if (const int step = indexEngine_.NextIndexKey(h, key, recno); step != kNavFound) {
            // A page that cannot be read ends the pass with an error: taken
            // for the end, the records after it would be lost unseen.
            if (step == kNavError) {
                NoteIndexFailure(*s);
                return MatchStatus::Failed;
            }
            if (IsIndexMemoryError() != EngineError::Ok) return MatchStatus::Failed;
            return MatchStatus::NoMatch;
        }
        s->recordNumber = recno;
        if (slotIndex > 0 && matchKey && link) {
            // 3. The key must still be the one sought.
            const std::string wanted(s->keyBuffer.begin(), s->keyBuffer.end());
            const bool character = !(link->valueType() & (kFfNumeric | kFfDate | kFfDateTime | kFfTime));
            bool same;
            if (!character || textKeys) {
                const std::size_t n = textKeys ? wanted.size() : 8;
                same = key.size() >= n && wanted.size() >= n && key.compare(0, n, wanted, 0, n) == 0;
            } else {
                std::size_t n = static_cast<std::size_t>(h->keyLength);
                if (s->partialMatchLength > 0) n = std::min(n, static_cast<std::size_t>(s->partialMatchLength));
                same = compareText(key, wanted, n, noCase) == 0;
            }
            if (!same) return MatchStatus::NoMatch;
            const MatchStatus flag = readDeletionFlag(slotIndex);
            if (flag == MatchStatus::Failed) return MatchStatus::Failed;
            if (flag == MatchStatus::NoMatch) continue;
            return MatchStatus::Found;
        }
        // 4.
        const MatchStatus flag = readDeletionFlag(slotIndex);
        if (flag == MatchStatus::Failed) return MatchStatus::Failed;
        if (flag == MatchStatus::NoMatch) continue;
        if (slotIndex > 0 || m.scope.highKey.empty()) return MatchStatus::Found;
        return KeyInsideScope(*h, key) ? MatchStatus::Found : MatchStatus::NoMatch;
    }
    return MatchStatus::Found;
}

bool XbaseTables::KeyInsideScope(const IndexHandle& h, const std::string& key) const {
    const ScopeState& scope = model_.scope;
    const bool textKeys = model_.Slot(0) && (model_.Slot(0)->state & kStTextKeys);
    const std::vector<std::uint8_t>& bound = h.descending ? scope.lowKey : scope.highKey;
    if (bound.empty()) return true;
    const char* text = reinterpret_cast<const char*>(bound.data());
    const std::size_t textLength = strnlen(text, bound.size());
    int order;  // key against the bound
    if (scope.type == 'N' && textKeys) {
        // An empty bound is open: as a number text it would sort between
        // the negative and the positive keys and end the walk there.
        if (textLength == 0) return true;
        if (!h.descending && static_cast<unsigned char>(text[0]) == 0xFF) return true;
        const std::string b(text, textLength);
        order = CompareNumericKeyText(key, b) ? 1 : (CompareNumericKeyText(b, key) ? -1 : 0);
    } else if (scope.type == 'C' || textKeys) {
        if (!h.descending && textLength > 0 && static_cast<unsigned char>(text[0]) == 0xFF) return true;
        order = compareText(key, std::string(text, textLength), textLength, model_.compare.indexCaseCombined != 0);
    } else {
        double b = 0;
        std::memcpy(&b, bound.data(), std::min<std::size_t>(8, bound.size()));
        const double k = keyNumber(key);
        order = k < b ? -1 : (k > b ? 1 : 0);
    }
    return h.descending ? order >= 0 : order <= 0;
}

int XbaseTables::FormatKeyText(int width, int decimals, double value, std::string& out) {
    // The lookup tables' number key text: zero-filled to the width after
    // the sign, written without the process locale.
    return LookupTables::FormatLookupKey(width, decimals, kLookupNumeric, numberKey(value), out);
}

std::string XbaseTables::DateKeyText(std::int32_t day) {
    std::string out;
    if (LookupTables::FormatLookupKey(8, 0, kLookupDate, std::string_view(reinterpret_cast<const char*>(&day), 4),
                                      out) != 0)
        return std::string(8, ' ');
    return out;
}

bool XbaseTables::CompareNumericKeyText(const std::string& p, const std::string& q) {
    const bool pNegative = !p.empty() && p[0] == '-';
    const bool qNegative = !q.empty() && q[0] == '-';
    if (!pNegative && qNegative) return true;
    if (pNegative != qNegative) return false;
    if (!pNegative) return p.compare(q) > 0;
    return q.compare(1, std::string::npos, p, 1, std::string::npos) > 0;
}

}  // namespace kz
