/*
 * Turns an embedded object's placement record into a packed stream of 118 bytes and back, and
 * resizes a read record for the present screen. The encoder and the decoder walk the same fields
 * in the same order, so a change to one needs the same change in the other and in kRecordBytes. A
 * record is decoded first and fitted afterwards; fitting works in place.
 */
#include "document/embedded_item_record.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

#include "document/measure.h"
#include "services/archive_codec.h"

namespace kz::doc {

namespace {

// The record's first part: the object header as report objects share it,
// packed, through the height; the fields embedded objects leave unused are
// zero.
constexpr std::size_t kHeaderPart = 70;
// Counted from the start of the header part: 11 bytes through the flags, 16 of zeros and 16 of the
// frame make 43. The height takes bytes 43 to 46, so the filling runs from 47 to 69.
constexpr std::size_t kHeightSlot = 43;  // the header's line height: the frame's height
constexpr std::size_t kRecordBytes = 4 + 4 + 4 + kHeaderPart + 10 + 8 + 8 + 2 + 8;

// a * b / c rounded to the nearest, in 64 bits; a divisor of 0 leaves a.
std::int32_t mulDiv(std::int32_t a, std::int32_t b, std::int32_t c) {
    if (c == 0) return a;
    const long long p = static_cast<long long>(a) * b;
    long long q = p / c;
    // Halves go away from zero: 5 * 1 / 2 has quotient 2 and remainder 1 and gives 3, and -5 gives
    // -3.
    if (2 * std::llabs(p % c) >= std::llabs(static_cast<long long>(c))) q += (p < 0) != (c < 0) ? -1 : 1;
    return static_cast<std::int32_t>(std::clamp<long long>(q, INT32_MIN, INT32_MAX));
}

}  // namespace

Bytes encodeItemRecord(const EmbeddedItemRecord& r) {
    ArchiveWriter w;
    w.u32(r.drawAspect);  // what the document framework keeps of the item
    w.u32(kItemRecordMagic).u32(kItemRecordVersion);
    w.u8(r.line).i32(r.topOffset).u8(r.widthColumns).u8(0).u32(r.flags & ~kItemSelected);
    for (int i = 0; i < 4; ++i) w.i32(0);  // point size, wrap measure, descent, font
    w.i32(r.left).i32(r.top).i32(r.right).i32(r.bottom).i32(r.height);
    for (std::size_t i = kHeightSlot + 4; i < kHeaderPart; ++i) w.u8(0);
    w.u8(r.alignment).u8(0).i32(r.widthHundredths).i32(r.heightHundredths);
    w.i32(r.extentX).i32(r.extentY).i32(r.shownWidth).i32(r.shownHeight);
    w.u16(r.displayMode);
    w.i32(r.naturalX).i32(r.naturalY);
    return w.bytes();
}

std::optional<EmbeddedItemRecord> decodeItemRecord(const Bytes& stream, std::string* error) {
    const auto fail = [&](const char* why) {
        if (error) *error = why;
        return std::optional<EmbeddedItemRecord>();
    };
    // Only a short stream is refused; bytes past the record are ignored.
    if (stream.size() < kRecordBytes) return fail("an embedded object's record is cut short");
    ArchiveReader in(stream);
    EmbeddedItemRecord r;
    r.drawAspect = in.u32();
    if (in.u32() != kItemRecordMagic) return fail("an embedded object's record is not one");
    if (in.u32() != kItemRecordVersion) return fail("an embedded object's record is of an unknown version");
    r.line = in.u8();
    r.topOffset = in.i32();
    r.widthColumns = in.u8();
    in.u8();
    r.flags = in.u32();
    for (int i = 0; i < 4; ++i) in.i32();
    // The comma operator fixes the order of these reads, which has to be the stream's order.
    r.left = in.i32(), r.top = in.i32(), r.right = in.i32(), r.bottom = in.i32();
    r.height = in.i32();
    for (std::size_t i = kHeightSlot + 4; i < kHeaderPart; ++i) in.u8();
    r.alignment = in.u8();
    in.u8();
    r.widthHundredths = in.i32(), r.heightHundredths = in.i32();
    r.extentX = in.i32(), r.extentY = in.i32(), r.shownWidth = in.i32(), r.shownHeight = in.i32();
    r.displayMode = in.u16();
    r.naturalX = in.i32(), r.naturalY = in.i32();
    if (in.bad()) return fail("an embedded object's record is cut short");
    return r;
}

void fitItemToScreen(EmbeddedItemRecord& r, const ItemScreen& screen) {
    std::int32_t w = r.widthHundredths, h = r.heightHundredths;
    if (screen.metric) {
        w = convertVertMeasure(static_cast<std::uint16_t>(std::clamp(w, 0, 0xFFFF)), 0, 2, false);
        h = convertVertMeasure(static_cast<std::uint16_t>(std::clamp(h, 0, 0xFFFF)), 0, 2, false);
    }
    // 150 hundredths at 96 pixels per inch give 144 pixels; a fraction is dropped.
    const std::int32_t width = static_cast<std::int32_t>(static_cast<long long>(w) * screen.pixelsPerInchX / 100);
    const std::int32_t height = static_cast<std::int32_t>(static_cast<long long>(h) * screen.pixelsPerInchY / 100);
    // Taken before the frame is overwritten below. Fitting is meant for a freshly decoded record:
    // afterwards bottom - top is -1 and no longer tells the frame's height.
    const std::int32_t frameWidth = r.right - r.left, frameHeight = r.bottom - r.top;
    // A record that keeps no size in hundredths keeps its frame.
    if (width > 0 && height > 0 && (width != frameWidth || height != frameHeight)) {
        r.extentX = mulDiv(r.extentX, width, frameWidth);
        // The extent is scaled first because it caps the part shown.
        r.shownWidth = std::min(mulDiv(r.shownWidth, width, frameWidth), r.extentX);
        r.extentY = mulDiv(r.extentY, height, frameHeight);
        r.shownHeight = std::min(mulDiv(r.shownHeight, height, frameHeight), r.extentY);
        // Needs the old height, so it comes before the height is replaced.
        r.topOffset = mulDiv(r.topOffset, height, r.height);
        r.right = r.left + width;
        r.bottom = r.top + height;
        r.height = r.bottom - r.top + 1;
    }
    r.topOffset = std::max(r.topOffset, 0);
    r.top = 0;
    r.bottom = -1;
}

}  // namespace kz::doc
