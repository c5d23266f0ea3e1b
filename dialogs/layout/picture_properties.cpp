/*
 * Edits one picture's size, mode and file or field on a staged copy of its record, and puts the
 * copy into the report only when OK passes. Text from the controls goes through applyFile() first
 * and applySize() second, since the size checks measure the image of the staged path. Both return
 * -1 after a message has been shown, 0 for no change and 1 for a change. The sizes stored at
 * opening stay in w0_ and h0_, for Current size and for seeing whether a typed size differs.
 */
#include "dialogs/layout/picture_properties.h"

#include <algorithm>
#include <filesystem>
#include <vector>

#include "document/kz_doc.h"
#include "document/pasted_pictures.h"
#include "model/composite.h"
#include "platform/dialogs/message_sink.h"
#include "platform/imaging/field_images.h"
#include "platform/imaging/image_errors.h"
#include "platform/strings/message_text.h"
#include "services/text_helpers.h"
#include "services/units.h"

namespace kz::layout {

namespace {

constexpr unsigned kStrFromClipboard = 268, kStrSizeInches = 590, kStrSizeCentimetres = 591;
constexpr unsigned kStrBadWidth = 625, kStrBadHeight = 629, kStrCannotOpenPicture = 736;
constexpr unsigned kStrMaxInches = 767, kStrMaxCentimetres = 768, kStrCropLarger = 782;
// Sizes are read from their first five characters, enough for "25.40".
constexpr std::size_t kMaxSizeText = 5;

std::vector<std::filesystem::path> pictureFolders(const CKzDoc& doc) {
    std::vector<std::filesystem::path> folders;
    if (!doc.pathName.empty()) folders.push_back(doc.pathName.parent_path());
    if (!doc.imageDirectory.empty()) folders.push_back(doc.imageDirectory);
    return folders;
}

std::string fieldName(const CKzDoc& doc, int field) {
    const CKzComposite* model = doc.RecordModel();
    if (!model || field < 0 || field >= static_cast<int>(model->fields.size())) return {};
    return model->fields[static_cast<std::size_t>(field)]->name;
}

}  // namespace

// Works on a copy of the record; at() throws for a picture number outside the report. shownPath_
// keeps the text as first shown, so the clipboard wording, which is no path, is not taken for a
// newly typed file.
PictureProperties::PictureProperties(CKzDoc& doc, int picture, imaging::ImageLibrary& library)
    : doc_(doc), index_(picture), library_(library), screen_(doc::pictureScreenOf(doc)) {
    staged_ = doc_.pictures.at(static_cast<std::size_t>(picture));
    mode = std::clamp(doc::displayModeOf(staged_), 0, 2);
    field_ = staged_.field ? *staged_.field : -1;
    if (isField())
        fileText = fieldName(doc_, field_);
    else
        fileText = doc::isPastedPicturePath(staged_.path) || (!staged_.path.empty() && staged_.path[0] == '~')
                       ? messageText(kStrFromClipboard)
                       : staged_.path;
    shownPath_ = fileText;
    w0_ = static_cast<int>(staged_.xinch & 0xFFFF);
    h0_ = static_cast<int>(staged_.yinch & 0xFFFF);
    showCurrentSize();
}

std::string PictureProperties::sizeCaption() const {
    return messageText(metric() ? kStrSizeCentimetres : kStrSizeInches);
}

// Only the shown field changes here; ok() writes it to the staged record. isField() reads field_,
// so this call on a file's picture would make it a picture field.
void PictureProperties::chooseField(int field) {
    if (field < 0) return;
    field_ = field;
    fileText = fieldName(doc_, field);
}

void PictureProperties::showSize(int widthHundredths, int heightHundredths) {
    widthText = formatFixed(static_cast<unsigned>(std::max(widthHundredths, 0)), 2);
    heightText = formatFixed(static_cast<unsigned>(std::max(heightHundredths, 0)), 2);
}

void PictureProperties::showCurrentSize() { showSize(w0_, h0_); }

void PictureProperties::step(bool width, int direction) {
    std::string& text = width ? widthText : heightText;
    std::uint16_t value = 0;
    if (strToInt(text, value, 2) != 0) value = 0;
    // The limit is 25.40 inches in either unit's hundredths.
    const int limit = metric() ? convertMeasureSystem(kMaxHundredths, kMeasureInches, 0) : kMaxHundredths;
    // 25.35 inches stepped up stops at 25.40, and 0.05 stepped down stops at 0.00.
    const int next = std::clamp(static_cast<int>(value) + (direction > 0 ? 10 : -10), 0, limit);
    text = formatFixed(static_cast<unsigned>(next), 2);
}

std::optional<imaging::ImageInfo> PictureProperties::imageInfo() {
    const auto found = imaging::resolvePicturePath(staged_.path, pictureFolders(doc_));
    if (!found) return std::nullopt;
    const int handle = library_.decompressFile(found->string());
    return handle >= 0 ? library_.bitmapInfo(handle) : std::nullopt;
}

int PictureProperties::applyFile() {
    // shownPath_ moves on with each loaded file, so a second call for the same text returns 0;
    // fileChanged_ is what remembers the load.
    if (isField() || fileText == shownPath_) return 0;
    const auto found = imaging::resolvePicturePath(fileText, pictureFolders(doc_));
    if (!found) {
        showMessage(kMsgError, messageText(kStrCannotOpenPicture, {std::string_view(fileText)}));
        return -1;
    }
    const int handle = library_.decompressFile(found->string());
    const std::optional<imaging::ImageInfo> info = handle >= 0 ? library_.bitmapInfo(handle) : std::nullopt;
    if (!info) {
        // A negative handle is itself the error code; a file that loaded but gives no image
        // information is reported as a bad format.
        imaging::reportImageError(handle < 0 ? handle : imaging::kImgBadFormat, fileText);
        return -1;
    }
    // The new image placed into the present frame, staged until OK.
    staged_.path = fileText;
    shownPath_ = fileText;
    staged_.outsideLibrary = 0;
    doc::placePicture(staged_, *info, doc::pictureWidth(staged_, screen_), doc::pictureHeight(staged_, screen_),
                      screen_);
    fileChanged_ = true;
    return 1;
}

// Apart from loading a typed file, only the size texts change; the staged record takes them when
// OK runs applySize().
Outcome PictureProperties::showOriginalSize() {
    if (applyFile() < 0) return Outcome::Failed;
    const std::optional<imaging::ImageInfo> info = imageInfo();
    if (!info) return Outcome::Failed;
    // Image pixels as hundredths of the report's unit.
    const auto hundredths = [&](int pixels, int dpi) {
        return static_cast<int>(doc::pictureSizeOf(0, pixels, dpi, screen_.metric));
    };
    showSize(hundredths(info->width, screen_.pixelsPerInchX), hundredths(info->height, screen_.pixelsPerInchY));
    return Outcome::Done;
}

int PictureProperties::applySize() {
    std::uint16_t typed[2] = {0, 0};
    const std::string* texts[2] = {&widthText, &heightText};
    int pixels[2] = {0, 0};
    const int dpi[2] = {screen_.pixelsPerInchX, screen_.pixelsPerInchY};
    for (int i = 0; i < 2; ++i) {
        const std::string text = texts[i]->substr(0, kMaxSizeText);
        const bool read = strToInt(text, typed[i], 2) == 0;
        // The checks are made in hundredths of an inch.
        const int inches = read ? convertMeasureSystem(typed[i], metric() ? 0 : kMeasureInches, kMeasureInches) : 0;
        if (read && inches > kMaxHundredths) {
            showMessage(kMsgError, messageText(metric() ? kStrMaxCentimetres : kStrMaxInches));
            return -1;
        }
        // Rounded to the nearest pixel: 1.50 inches at 96 per inch is (150 * 96 + 50) / 100 = 144.
        // A size that comes to 0 pixels is refused below like unreadable text.
        pixels[i] = static_cast<int>((static_cast<long long>(inches) * dpi[i] + 50) / 100);
        if (!read || pixels[i] <= 0) {
            showMessage(kMsgError, messageText(i == 0 ? kStrBadWidth : kStrBadHeight));
            return -1;
        }
    }
    const std::optional<imaging::ImageInfo> info = imageInfo();
    // A cropped frame must lie within the image, so neither side may be larger. With no image to
    // measure, the check is passed over.
    if (mode == 1 && info && (info->width < pixels[0] || info->height < pixels[1])) {
        showMessage(kMsgError, messageText(kStrCropLarger));
        return -1;
    }
    const bool widthChanged = typed[0] != w0_, heightChanged = typed[1] != h0_;
    // A zoomed picture keeps its shape: one side alone changes nothing.
    bool sized = mode == 0 ? widthChanged && heightChanged : widthChanged || heightChanged;
    const bool modeChanged = mode != doc::displayModeOf(staged_);
    // The mode fills only the low byte, and the high byte must survive: 0x0102 set to mode 1
    // becomes 0x0101.
    if (modeChanged) staged_.option = static_cast<std::uint16_t>((staged_.option & 0xFF00) | mode);
    if (!sized && !modeChanged) return 0;
    if (!info || !doc::placePicture(staged_, *info, pixels[0], pixels[1], screen_)) {
        staged_.xinch = doc::pictureSizeOf(staged_.xinch, pixels[0], screen_.pixelsPerInchX, screen_.metric);
        staged_.yinch = doc::pictureSizeOf(staged_.yinch, pixels[1], screen_.pixelsPerInchY, screen_.metric);
    }
    // Crop and stretch keep the typed size as it was typed.
    if (mode != 0) {
        // Pixels are too coarse to give the text back: at 96 per inch, 0.12 and 0.13 both make 12
        // pixels. The typed hundredths therefore replace the low 16 bits, and the high bits stay.
        staged_.xinch = (staged_.xinch & 0xFFFF0000u) | typed[0];
        staged_.yinch = (staged_.yinch & 0xFFFF0000u) | typed[1];
    }
    return 1;
}

Outcome PictureProperties::ok() {
    if (applyFile() < 0) return Outcome::Failed;
    const int sized = applySize();
    if (sized < 0) return Outcome::Failed;
    // Compared before the next line overwrites the staged field.
    const bool fieldChanged = isField() && staged_.field != std::optional<std::int32_t>(field_);
    if (isField()) staged_.field = field_;
    // fileChanged_ is used rather than applyFile()'s result, because Original Size may have loaded
    // the file earlier, leaving 0 here.
    changed_ = fileChanged_ || sized > 0 || fieldChanged;
    if (changed_) {
        doc_.pictures.at(static_cast<std::size_t>(index_)) = staged_;
        doc_.modified = true;
    }
    return Outcome::Done;
}

}  // namespace kz::layout
