/*
 * Sorts the records a model's scan accepts and records the result's name and layout in the model's
 * delivery. SortRecords drives the work through the input class: open rewinds the scan, read steps
 * to the next accepted record, buildRecord packs the model's current record, and writeResult
 * copies only the replay's part out of a sorted one. The excerpt size fixed in open shapes both
 * the packed record and the result, so it must not change during a sort.
 */
#include "document/selected_records_sort.h"

#include <cstring>

#include "document/record_sort.h"
#include "model/composite.h"
#include "model/model_strings.h"
#include "platform/strings/message_text.h"
#include "services/calendar.h"
#include "services/collation.h"

namespace kz::doc {

namespace {

// The largest excerpt a sort record carries: a wide table's whole record
// would make the sort's runs many times larger than its keys.
constexpr std::size_t kMaxExcerpt = 4096;

// The five callbacks over the record model.
class RecordSortInput : public SortInput {
public:
    RecordSortInput(CKzComposite& model, RecordSortHooks& hooks) : model_(model), hooks_(hooks) {}

    int open(SortState&) override {
        if (model_.PrepareRecordAccess(1) != EngineError::Ok) {
            model_.host->errorBox(messageText(kStrEngNoMemory));
            return 1;
        }
        model_.BuildFieldIndexArray();
        if (model_.RewindToScopeStart() != 0) {
            // A failed rewind may leave lastError at Ok; the read error then stands in, so that
            // the failure is not reported as Ok.
            model_.ShowRunError(model_.engine.lastError == EngineError::Ok ? EngineError::TableReadError
                                                                           : model_.engine.lastError);
            model_.EndRecordAccess();
            return 1;
        }
        // The master record's bytes that the passes decode ride with its
        // keys, so that the sorted replay reads no record at random; not
        // when they would swell the sort's records beyond reason.
        excerpt_ = model_.Slot(0) ? model_.source().recordExcerptSize(0) : 0;
        // An oversized excerpt is dropped whole, not cut: 4096 bytes are kept, 4097 give 0, and
        // carried() then reports 0 too.
        if (excerpt_ > kMaxExcerpt) excerpt_ = 0;
        return 0;
    }
    void close(SortState&) override { model_.EndRecordAccess(); }

    EngineError read(SortState&) override {
        const EngineError r = model_.ReadUntilAccepted(hooks_.readCallback());
        // Only accepted records count; any other code goes back to the sort uncounted.
        if (r == EngineError::Ok) hooks_.recordSelected();
        return r;
    }

    // Packs the current record as the record numbers from byte 8, the keys from headerSize, then
    // the optional excerpt. Returns the bytes used, or 0 when something does not fit.
    std::size_t buildRecord(SortState& s, std::uint8_t* buffer, std::size_t capacity) override {
        // A record number beyond the words' 29 bits cannot be kept: the
        // record then fits nowhere and the sort fails.
        if (model_.SaveTablePositions(words_) != EngineError::Ok) return 0;
        std::size_t at = static_cast<std::size_t>(s.headerSize);
        if (at > capacity) return 0;
        std::memcpy(buffer + 8, words_.data(), words_.size() * 4);
        for (std::size_t k = 0; k < s.keyFields.size(); ++k) {
            const FieldEntry* e = s.keyFields[k];
            // putSortKey checks no capacity itself, so the room is tested here first, and both
            // functions must agree on a key's size.
            const std::size_t need = sortKeySize(s.keyTypes[k], e);
            if (at + need > capacity) return 0;
            at += putSortKey(model_, s.keyTypes[k], e, buffer + at);
        }
        if (excerpt_ > 0) {
            // After the keys, where no compare reads: a byte telling
            // whether the excerpt is there, then the excerpt.
            if (at + 1 + excerpt_ > capacity) return 0;
            const bool copied = model_.source().copyRecordExcerpt(0, buffer + at + 1);
            buffer[at] = copied ? 1 : 0;
            // The excerpt's room is filled even when the copy fails, which keeps every result
            // entry the same length and old buffer bytes out of the file.
            if (!copied) std::memset(buffer + at + 1, 0, excerpt_);
            at += 1 + excerpt_;
        }
        return at;
    }

    bool writeResult(SortState& s, SortOutputFile& out, const std::uint8_t* record) override {
        if (!out.write(record + 8, static_cast<std::size_t>(s.tableCount) * 4)) return false;
        if (excerpt_ == 0) return true;
        // The keys vary in length, so the excerpt is found by counting back from the record's end.
        // With keys ending at 25 and an excerpt of 100, the record is 126 long and 126 - 1 - 100
        // gives 25, the flag byte.
        return out.write(record + sortRecordWord(record) - 1 - excerpt_, 1 + excerpt_);
    }

    // The bytes each record of the result carries after its words.
    std::size_t carried() const { return excerpt_ > 0 ? 1 + excerpt_ : 0; }

    void showReadError(EngineError code) override { model_.ShowRunError(code); }
    void showMessage(std::string_view text) override { model_.host->errorBox(text); }
    void refreshProgress() override { hooks_.refreshProgress(); }
    bool cancelRequested() override { return hooks_.cancelRequested(); }
    void mergeStatus(int remaining) override { hooks_.mergeStatus(remaining); }

private:
    CKzComposite& model_;
    RecordSortHooks& hooks_;
    std::vector<std::uint32_t> words_;
    std::size_t excerpt_ = 0;  // the master record's excerpt's size, 0 none
};

// Falls back to a constant instead of a null pointer, so callers can run strlen on the result.
const char* keyText(const FieldEntry* e) { return e && e->value && !e->isMemo() ? e->textValue() : ""; }

}  // namespace

std::size_t sortKeySize(int type, const FieldEntry* e) {
    // Descriptor byte, text and closing zero: "Smith" takes 7.
    if (type == kSortKeyText) return 2 + std::strlen(keyText(e));
    return 1 + sortKeyValueSize(type, nullptr);
}

std::size_t putSortKey(const CKzComposite& model, int type, const FieldEntry* e, std::uint8_t* out) {
    // Collects the descriptor bits; stored last, because the value cases may still add the blank
    // bit.
    std::uint8_t d = 0;
    if (e) {
        if (model.FieldMayHaveChanged(*e)) d |= kSortKeyCurrent;
        d |= e->valueState & kSortKeyStateMask;
    }
    const bool has = e && e->value;
    std::uint8_t* v = out + 1;
    switch (type) {
    case kSortKeyNumber: {
        const double n = has ? e->numberValue() : kBlankNumber;
        if (isBlankNumber(n)) d |= kSortKeyBlank;
        // A text key before this one can leave v at any alignment, hence memcpy rather than a
        // typed store.
        std::memcpy(v, &n, 8);
        break;
    }
    case kSortKeyDate: {
        const std::int32_t day = has ? e->dayValue() : kBlankDate;
        if (day == kBlankDate) d |= kSortKeyBlank;
        std::memcpy(v, &day, 4);
        break;
    }
    case kSortKeyDateTime: {
        const std::int32_t day = has ? e->dayValue() : kBlankDate;
        const double t = has ? e->timeValue() : kBlankNumber;
        // Blank only when both parts are: a day without a time still counts as a value.
        if (day == kBlankDate && isBlankNumber(t)) d |= kSortKeyBlank;
        std::memcpy(v, &day, 4);
        std::memcpy(v + 4, &t, 8);
        break;
    }
    case kSortKeyTime: {
        const double t = has ? e->timeValue() : kBlankNumber;
        if (isBlankNumber(t)) d |= kSortKeyBlank;
        std::memcpy(v, &t, 8);
        break;
    }
    case kSortKeyLogical: *v = has ? e->value[0] : 0; break;
    default: {
        // Space-dots stand for blanks.
        const char* t = keyText(e);
        const char dot = static_cast<char>(model.compare.spaceDotChar);
        const std::size_t n = std::strlen(t);
        std::memcpy(v, t, n + 1);
        if (dot) {
            // Compared unsigned like v: where char is signed, a dot of 0xB7 would be -73 and never
            // match the stored 183.
            const auto blank = static_cast<std::uint8_t>(dot);
            for (std::size_t i = 0; i < n; ++i)
                if (v[i] == blank) v[i] = ' ';
        }
        *out = d;
        return n + 2;
    }
    }
    *out = d;
    return 1 + sortKeyValueSize(type, v);
}

RecordSortHooks& noRecordSortHooks() {
    static RecordSortHooks hooks;
    return hooks;
}

std::size_t recordSortPoolSize(int setting) {
    // Testing for zero or less first keeps a negative setting from turning into a huge size in the
    // cast.
    if (setting <= 0 || static_cast<std::size_t>(setting) == kSettingsDefaultSortPool) return kDefaultSortPool;
    return static_cast<std::size_t>(setting);
}

int SortSelectedRecords(CKzComposite& model, const std::vector<const FieldEntry*>& keys,
                        const std::vector<std::uint8_t>& ascending, std::string& resultName, RecordSortHooks& hooks) {
    RecordSortInput input(model, hooks);
    SortState state;
    state.caseCombined = model.compare.sortCaseCombined != 0;
    state.useSortOrder = sortOrderTables() != nullptr;
    // One four-byte record number per table: a size of 12 means 3 tables.
    const int tables = static_cast<int>(model.ComponentRecordSize() / 4);
    const int r = SortRecords(state, keys, ascending, "SOR", input, tables, SortKind::Records,
                              recordSortPoolSize(model.settings.sortPoolSize));
    resultName = r == 0 ? state.resultName : std::string();
    // Set on failure too, so no name or excerpt size of an earlier sort remains. carried() is read
    // only after the sort, since open sets the size.
    model.delivery.sortedName = resultName;
    model.delivery.sortedExcerpt = r == 0 ? input.carried() : 0;
    return r;
}

}  // namespace kz::doc
