// The record excerpt a sort carries: the bytes of the master's record that
// the pass decodes (the deletion mark, each decoded field, the null flags),
// taken from the current record while the records are sorted, and put back
// together into a record when the sorted replay offers them. A replay that
// decodes a byte the excerpt does not hold reads the record from the table.
#include <algorithm>
#include <cstring>

#include "xbase/xbase_tables.h"

namespace kz {

namespace {

// Adds a range, keeping the ranges ascending and merging those that touch.
void addRange(std::vector<RecordExcerpt::Range>& ranges, std::uint32_t offset, std::uint32_t length) {
    if (length == 0) return;
    ranges.push_back({offset, length});
    std::sort(ranges.begin(), ranges.end(),
              [](const RecordExcerpt::Range& a, const RecordExcerpt::Range& b) { return a.offset < b.offset; });
    std::vector<RecordExcerpt::Range> merged;
    for (const RecordExcerpt::Range& r : ranges) {
        if (!merged.empty() && r.offset <= merged.back().offset + merged.back().length) {
            const std::uint32_t end = std::max(merged.back().offset + merged.back().length, r.offset + r.length);
            merged.back().length = end - merged.back().offset;
        } else {
            merged.push_back(r);
        }
    }
    ranges = std::move(merged);
}

// Whether the excerpt's ranges hold bytes [offset, offset + length).
bool holds(const std::vector<RecordExcerpt::Range>& ranges, std::uint32_t offset, std::uint32_t length) {
    for (const RecordExcerpt::Range& r : ranges)
        if (offset >= r.offset && offset + length <= r.offset + r.length) return true;
    return false;
}

}  // namespace

std::size_t XbaseTables::recordExcerptSize(int slotIndex) {
    TableSlot* slot = model_.Slot(slotIndex);
    if (!slot || slotIndex < 0 || slotIndex >= kMaxTables || slot->recordLength == 0) return 0;
    XbaseTableFiles& f = files_[static_cast<std::size_t>(slotIndex)];
    RecordExcerpt& x = f.excerpt;
    x = RecordExcerpt{};
    const std::uint32_t length = slot->recordLength;
    addRange(x.ranges, 0, 1);  // the deletion mark
    if (f.nullFlagsLength > 0 &&
        static_cast<std::uint64_t>(f.nullFlagsOffset) + static_cast<std::uint64_t>(f.nullFlagsLength) <= length)
        addRange(x.ranges, static_cast<std::uint32_t>(f.nullFlagsOffset),
                 static_cast<std::uint32_t>(f.nullFlagsLength));
    for (const DecodeStep& step : decodePlan(*slot, slotIndex, f).steps)
        if (step.kind != DecodeKind::Clear) addRange(x.ranges, step.offset, step.width);
    for (const RecordExcerpt::Range& r : x.ranges) x.size += r.length;
    x.recordLength = length;
    return x.size;
}

bool XbaseTables::copyRecordExcerpt(int slotIndex, std::uint8_t* out) {
    TableSlot* slot = model_.Slot(slotIndex);
    if (!slot || slotIndex < 0 || slotIndex >= kMaxTables || slot->recordNumber == 0) return false;
    XbaseTableFiles& f = files_[static_cast<std::size_t>(slotIndex)];
    const RecordExcerpt& x = f.excerpt;
    if (x.size == 0 || x.recordLength != slot->recordLength) return false;
    const std::uint8_t* record = recordBytes(*slot, f, slot->recordNumber);
    if (!record) return false;
    for (const RecordExcerpt::Range& r : x.ranges) {
        std::memcpy(out, record + r.offset, r.length);
        out += r.length;
    }
    return true;
}

void XbaseTables::offerRecordExcerpt(int slotIndex, std::uint32_t number, const std::uint8_t* excerpt,
                                     std::size_t size) {
    if (slotIndex < 0 || slotIndex >= kMaxTables) return;
    RecordExcerpt& x = files_[static_cast<std::size_t>(slotIndex)].excerpt;
    const bool fits = excerpt && number != 0 && x.size != 0 && size == x.size;
    x.offered = fits ? excerpt : nullptr;
    x.offeredNumber = fits ? number : 0;
}

const std::uint8_t* XbaseTables::excerptRecord(const TableSlot& slot, XbaseTableFiles& f, const DecodePlan& plan,
                                               std::uint32_t number) {
    RecordExcerpt& x = f.excerpt;
    if (!x.offered || x.offeredNumber != number || x.recordLength != slot.recordLength) return nullptr;
    for (const DecodeStep& step : plan.steps)
        if (step.kind != DecodeKind::Clear && !holds(x.ranges, step.offset, step.width)) return nullptr;
    if (f.nullFlagsLength > 0 &&
        !holds(x.ranges, static_cast<std::uint32_t>(f.nullFlagsOffset), static_cast<std::uint32_t>(f.nullFlagsLength)))
        return nullptr;
    // The bytes outside the ranges are blanks: no step reads them (the
    // record text gets them so, as the decode saw the record).
    if (x.record.size() != slot.recordLength) x.record.assign(slot.recordLength, ' ');
    const std::uint8_t* from = x.offered;
    for (const RecordExcerpt::Range& r : x.ranges) {
        std::memcpy(x.record.data() + r.offset, from, r.length);
        from += r.length;
    }
    return x.record.data();
}

}  // namespace kz
