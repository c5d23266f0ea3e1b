// Relation matching over the indexes: seeking the record of a related table
// that matches its link field's value, stepping a table to its next
// matching record (the master table within its scope), the deletion mark
// under the report's deleted-records setting, and the key texts of
// text-key indexes. Keys travel in value form (index_types.h).
#include <cmath>
#include <cstring>
#include <string>

#include "services/calendar.h"
#include "services/collation.h"
#include "xbase/index/key_forms.h"
#include "xbase/xbase_tables.h"

namespace kz {

namespace {

bool isFoxPro(IndexKind kind) { return kind == IdxIndex || kind == CompactIdxIndex || kind == CdxIndex; }

std::string doubleKey(double v) { return numberKey(v); }

double julianOfDay(std::int32_t day) { return static_cast<double>(day) + kJulianDayZero; }

// Character keys compare through the process-wide index comparison.
int compareText(const std::string& a, const std::string& b, std::size_t length, bool noCase) {
    std::string x = a.substr(0, std::min(length, a.size()));
    std::string y = b.substr(0, std::min(length, b.size()));
    return textCompareLen(x.c_str(), y.c_str(), length, false, noCase);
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
            if (FormatKeyText(keyLength, link->decimals, v, key) != 0) return noMatch();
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
        const char* text = (type & kFfLogical) ? (link->logicalValue() ? "T" : "F") : link->textValue();
        std::size_t length = std::strlen(text);
        if (s->partialMatchLength > 0)
            length = std::min<std::size_t>(length, static_cast<std::size_t>(s->partialMatchLength));
        if (length >= static_cast<std::size_t>(keyLength) + 1) {
            s->state |= kStLinkLonger;
            return noMatch();
        }
        key.assign(text, length);
        if (m.settings.softenDbFields || (link->fieldFlags & kFfCalculation) || link->isTotal())
            m.ReplaceSpaceDots(key.data());
        const bool descendingPartial = s->partialMatchLength > 0 && h && h->descending;
        key.resize(static_cast<std::size_t>(keyLength), descendingPartial ? '\xFF' : ' ');
        compared = s->partialMatchLength > 0
                       ? std::min<std::size_t>(static_cast<std::size_t>(s->partialMatchLength), keyLength)
                       : static_cast<std::size_t>(keyLength);
    }
    const bool noCase = m.compare.indexCaseCombined != 0;

    // 6. A look-up whose key did not change keeps its record. The same
    // stored bytes are the same key under any comparison; only keys that
    // differ in their bytes ask the comparison (case, sort order).
    if (!scan && !(s->fileFlags & kSfReplayChanged) && !wasLonger && parentHadRecord) {
        const std::vector<std::uint8_t>& previous = s->keyBuffer;
        const auto sameBytes = [&](std::size_t n) {
            return previous.size() >= n && key.size() >= n && std::memcmp(previous.data(), key.data(), n) == 0;
        };
        bool same;
        if (character && !textKeys)
            same = sameBytes(compared) ||
                   (previous.size() >= compared &&
                    compareText(std::string(previous.begin(), previous.end()), key, compared, noCase) == 0);
        else
            same = previous.size() == key.size() && sameBytes(key.size());
        if (same) {
            if (s->state & kStNoMatch) return MatchStatus::NoMatch;
            s->state = (s->state | kStSameRecord) & ~static_cast<std::uint32_t>(kStNoMatch);
            return MatchStatus::Found;
        }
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
        if (r == kNavNotEqual) {
            std::string reached;
            if (indexEngine_.GetCurrentIndexKey(h, reached, recno) != kNavFound) return noMatch();
            if (!approximate) {
                if (!character) return noMatch();
                if (compareText(reached, key, compared, noCase) != 0) return noMatch();
            }
            s->keyBuffer.assign(reached.begin(), reached.end());
        } else if (r != kNavFound) {
            s->state |= kStNoMatch;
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
        if (indexEngine_.NextIndexKey(h, key, recno) != kNavFound) {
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
