/*
 * Holds the state and the rules of an embedded object's size and display mode, without any
 * widgets. Sizes enter in pixels, are shown as text in hundredths of the report's unit, and are
 * turned back into pixels by ok(). The buttons change only the texts; the resulting size and the
 * changed flag are set by ok() once all its checks have passed. The entry given at construction
 * stays as it was and serves as the reference for the current size, the original size and the
 * comparison.
 */
#include "dialogs/layout/object_properties.h"

#include <algorithm>

#include "platform/dialogs/message_sink.h"
#include "platform/storage/compound_file.h"
#include "platform/strings/message_text.h"
#include "services/text_helpers.h"
#include "services/units.h"

namespace kz::layout {

namespace {

constexpr unsigned kStrItemTypeFirst = 7010;  // "Unknown", "Link", "Embedded", "Static"
constexpr unsigned kStrSizeInches = 590, kStrSizeCentimetres = 591;
constexpr unsigned kStrBadWidth = 625, kStrBadHeight = 629;
constexpr unsigned kStrMaxInches = 767, kStrMaxCentimetres = 768, kStrCropLarger = 782;
constexpr std::size_t kMaxSizeText = 5;
constexpr std::uint32_t kOleLinked = 0x1;

// The class ids of the pictures kept without their program (a metafile, a bitmap).
bool isStaticClass(const storage::ClassId& id) {
    // The two accepted ids differ in their first byte alone; the second byte and the fourteen of
    // this tail must match exactly.
    static constexpr std::uint8_t kTail[] = {0, 0, 0, 0, 0, 0, 0xC0, 0, 0, 0, 0, 0, 0, 0x46};
    return (id[0] == 0x15 || id[0] == 0x16) && id[1] == 0x03 &&
           std::equal(std::begin(kTail), std::end(kTail), id.begin() + 2);
}

}  // namespace

int embeddedItemType(const storage::Element& object) {
    // The class decides first, so for a static picture the link flag is not looked at.
    if (isStaticClass(object.clsid)) return 3;
    // The object stream's flags mark a link.
    if (const storage::Element* ole = object.find(std::string(1, '\x01') + "Ole");
        ole && !ole->isStorage && ole->data.size() >= 8) {
        // The flags are bytes 4 to 7, lowest byte first, which is why the stream needs at least 8
        // bytes; a missing or shorter stream leaves the object embedded. The last byte is widened
        // before the shift to keep its top bit out of an int's sign.
        const std::uint32_t flags = ole->data[4] | (ole->data[5] << 8) | (ole->data[6] << 16) |
                                    (static_cast<std::uint32_t>(ole->data[7]) << 24);
        if (flags & kOleLinked) return 1;
    }
    return 2;
}

ObjectProperties::ObjectProperties(const Entry& entry, const doc::PictureScreen& screen)
    : entry_(entry), screen_(screen), width_(entry.width), height_(entry.height) {
    // The four type names have consecutive string ids, so the type is limited to 0 to 3 before it
    // is added.
    typeText = messageText(kStrItemTypeFirst + static_cast<unsigned>(std::clamp(entry.itemType, 0, 3)));
    typeName = entry.typeName;
    appName = entry.appName;
    mode = std::clamp(entry.mode, 0, 2);
    showCurrentSize();
}

std::string ObjectProperties::sizeCaption() const {
    return messageText(screen_.metric ? kStrSizeCentimetres : kStrSizeInches);
}

std::string ObjectProperties::shownText(int pixels, int dpi) const {
    // Pixels as hundredths of an inch, truncated, then of a centimetre in a metric report.
    long long inches = static_cast<long long>(std::max(pixels, 0)) * 100 / std::max(dpi, 1);
    // The conversion takes 16-bit values; without this cap a huge frame would wrap round to a
    // small size.
    inches = std::min<long long>(inches, 0xFFFF);
    const std::uint16_t shown = screen_.metric
                                    ? convertMeasureSystem(static_cast<std::uint16_t>(inches), kMeasureInches, 0)
                                    : static_cast<std::uint16_t>(inches);
    return formatFixed(shown, 2);
}

void ObjectProperties::showPixels(int width, int height) {
    widthText = shownText(width, screen_.pixelsPerInchX);
    heightText = shownText(height, screen_.pixelsPerInchY);
}

void ObjectProperties::showOriginalSize() { showPixels(entry_.extentX, entry_.extentY); }
void ObjectProperties::showCurrentSize() { showPixels(entry_.width, entry_.height); }

// Works on the text as it stands, in the unit shown: 1.04 goes up to 1.14, and 25.35 inches stops
// at 25.40. Text that cannot be read counts as 0, so a step up from it gives 0.10 and a step down
// stays at 0.
void ObjectProperties::step(bool width, int direction) {
    std::string& text = width ? widthText : heightText;
    std::uint16_t value = 0;
    if (strToInt(text, value, 2) != 0) value = 0;
    const int limit = screen_.metric ? convertMeasureSystem(kMaxHundredths, kMeasureInches, 0) : kMaxHundredths;
    const int next = std::clamp(static_cast<int>(value) + (direction > 0 ? 10 : -10), 0, limit);
    text = formatFixed(static_cast<unsigned>(next), 2);
}

// Width and height are handled as positions 0 and 1 of parallel arrays, so when both are wrong the
// width's message comes first. A failed check returns before the results are touched.
Outcome ObjectProperties::ok() {
    const std::string* texts[2] = {&widthText, &heightText};
    const int dpi[2] = {screen_.pixelsPerInchX, screen_.pixelsPerInchY};
    const int entered[2] = {entry_.width, entry_.height};
    const std::string current[2] = {shownText(entry_.width, dpi[0]), shownText(entry_.height, dpi[1])};
    int inches[2] = {0, 0};
    bool read[2] = {false, false};
    for (int i = 0; i < 2; ++i) {
        std::uint16_t typed = 0;
        // Only the first five characters count: 12.345 is read as 12.34.
        read[i] = strToInt(texts[i]->substr(0, kMaxSizeText), typed, 2) == 0;
        // The checks are made in hundredths of an inch.
        inches[i] = read[i] ? convertMeasureSystem(typed, screen_.metric ? 0 : kMeasureInches, kMeasureInches) : 0;
    }
    // A text that could not be read has 0 inches here and passes; the loop below refuses it by its
    // read flag.
    if (inches[0] > kMaxHundredths || inches[1] > kMaxHundredths) {
        showMessage(kMsgError, messageText(screen_.metric ? kStrMaxCentimetres : kStrMaxInches));
        return Outcome::Failed;
    }
    int pixels[2] = {0, 0};
    for (int i = 0; i < 2; ++i) {
        // The size shown on opening, left as it was, is the frame's own:
        // read back through the hundredths it would come out a pixel short.
        pixels[i] =
            *texts[i] == current[i] ? entered[i] : static_cast<int>(static_cast<long long>(dpi[i]) * inches[i] / 100);
        if (!read[i] || pixels[i] <= 0) {
            showMessage(kMsgError, messageText(i == 0 ? kStrBadWidth : kStrBadHeight));
            return Outcome::Failed;
        }
    }
    // A crop shows part of the object, so its frame may not exceed the full extent in either
    // direction; the other modes have no such limit.
    if (mode == 1 && (pixels[0] > entry_.extentX || pixels[1] > entry_.extentY)) {
        showMessage(kMsgError, messageText(kStrCropLarger));
        return Outcome::Failed;
    }
    changed_ = mode != entry_.mode || pixels[0] != entry_.width || pixels[1] != entry_.height;
    width_ = pixels[0];
    height_ = pixels[1];
    return Outcome::Done;
}

}  // namespace kz::layout
