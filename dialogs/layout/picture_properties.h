#pragma once
// What the Picture Properties dialogs decide ("DImgMod" for a picture of a
// file, "DFieldImgMod" for a picture field): the file or field shown, the
// size in the report's unit with two decimals, the display mode, the
// original and current sizes, and OK's checks. Plain C++: the dialog shows
// these values and passes the buttons here. Nothing of the report changes
// before OK succeeds: a file loaded by Original Size, or by an OK whose
// size check then fails, stays staged, so Cancel leaves the report as it
// was.
#include <optional>
#include <string>

#include "document/outcome.h"
#include "document/picture_place.h"
#include "platform/imaging/image_library.h"

namespace kz {
class CKzDoc;
}

namespace kz::layout {

class PictureProperties {
public:
    // The picture of a report; its image sizes are read through library.
    PictureProperties(CKzDoc& doc, int picture, imaging::ImageLibrary& library);

    // A picture field (the field dialog) rather than a picture file.
    bool isField() const { return field_ >= 0; }
    bool metric() const { return screen_.metric; }
    // The size group's caption (inches or centimetres).
    std::string sizeCaption() const;

    // ---- the controls ----------------------------------------------------
    std::string fileText;               // 201: the file (a clipboard picture's text), or the field's name
    std::string widthText, heightText;  // 206, 208
    int mode = 0;                       // 0 zoom, 1 crop, 2 stretch (202 + mode)
    int field() const { return field_; }
    // Field...: another field chosen (its name shown).
    void chooseField(int field);

    // ---- the buttons -----------------------------------------------------
    // An up-down arrow: the width (or height) one step of 10 hundredths up
    // or down, at most 25.40 (64.51 cm), not below 0.
    void step(bool width, int direction);
    // Current size: the size stored when the dialog opened.
    void showCurrentSize();
    // Original Size: the file typed is loaded first, then the image's own
    // size is shown. Failed (the message said) when the file cannot be.
    Outcome showOriginalSize();
    // OK: Done when the picture took the values (changed() tells whether
    // anything did); Failed when a message was said and the dialog stays open.
    Outcome ok();
    bool changed() const { return changed_; }

    // The pictures' own numbers.
    static constexpr int kMaxHundredths = 2540;

private:
    // ApplyPictureFile: 0 unchanged, 1 a new file staged, -1 refused.
    int applyFile();
    // ApplyPictureSize on the staged record: the same results.
    int applySize();
    void showSize(int widthHundredths, int heightHundredths);
    // The image the staged record shows; nothing when it cannot be read.
    std::optional<imaging::ImageInfo> imageInfo();

    CKzDoc& doc_;
    int index_;
    imaging::ImageLibrary& library_;
    doc::PictureScreen screen_;
    doc::PictureObject staged_;  // what OK stores
    std::string shownPath_;      // what 201 showed for the record's path
    int field_ = -1;
    int w0_ = 0, h0_ = 0;  // stored hundredths at opening
    bool changed_ = false;
    bool fileChanged_ = false;
};

}  // namespace kz::layout
