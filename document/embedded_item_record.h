#pragma once
// The report-object record of an embedded document: where the object sits on
// the layout (band line, frame, offset from its line) and how it shows (its
// extent, the part shown, the display mode). It is the container's own data,
// kept as one stream inside the object's storage beside the object's own
// streams, so an object copied whole keeps it. The document's programs are
// not on this system: the run prints the picture the object's storage caches.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "document/report_data.h"

namespace kz::doc {

inline constexpr std::uint32_t kItemRecordMagic = 0x70700608;
inline constexpr std::uint32_t kItemRecordVersion = 110;
// Names starting with byte 3 belong to the container, not to the object.
inline constexpr std::string_view kItemRecordStream = "\003ReportObject";

inline constexpr std::uint32_t kItemPlaced = 0x0002;
inline constexpr std::uint32_t kItemSelected = 0x0001;
inline constexpr std::uint32_t kItemEmbeddedKind = 0x0200;

struct EmbeddedItemRecord {
    std::uint32_t drawAspect = 1;  // 1 the content, 4 an icon
    std::uint8_t line = 0;         // band line
    std::int32_t topOffset = 0;    // the line's bottom less the frame's top when stored, never below 0
    std::uint8_t widthColumns = 0;
    std::uint32_t flags = kItemEmbeddedKind | kItemPlaced;
    // The frame in layout pixels; right - left and bottom - top are the
    // shown width and height. A read record has top 0 and bottom -1: the
    // frame's height is then height - 1 and its place follows the line.
    std::int32_t left = 10, top = 10, right = 50, bottom = 50;
    std::int32_t height = 41;  // bottom - top + 1
    std::uint8_t alignment = 16;
    // The size kept across screens: hundredths of an inch (of a centimetre
    // in a metric report).
    std::int32_t widthHundredths = 0, heightHundredths = 0;
    std::int32_t extentX = 40, extentY = 40;         // the object's full size in pixels
    std::int32_t shownWidth = 40, shownHeight = 40;  // crop: the part shown, else the frame's size
    std::uint16_t displayMode = 0;                   // 0 zoom, 1 crop, 2 stretch
    std::int32_t naturalX = 0, naturalY = 0;         // 0.01 mm as the object last told it
};

// The screen a read record is sized for.
struct ItemScreen {
    int pixelsPerInchX = 96, pixelsPerInchY = 96;
    bool metric = false;
};

// The stream's bytes of a record (its selected mark not kept).
Bytes encodeItemRecord(const EmbeddedItemRecord& record);
// The record a stream holds; nothing, with the reason in *error, for a
// stream that is short, of another kind or of another version.
std::optional<EmbeddedItemRecord> decodeItemRecord(const Bytes& stream, std::string* error = nullptr);
// Brings a read record to the present screen: the frame (and with it the
// extent, the shown size and the offset from the line) scaled to the size
// kept in hundredths; then its top becomes 0 and its bottom -1.
void fitItemToScreen(EmbeddedItemRecord& record, const ItemScreen& screen);

}  // namespace kz::doc
