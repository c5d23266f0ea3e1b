#pragma once
// What the Object Properties dialog (7000) of an embedded document decides:
// the texts of its kind (type, type name, application), its size in the
// report's unit with two decimals, the display mode, the original size
// (the object's full extent) and the current one, and OK's checks. Nothing
// of the report changes here: after OK the design session sizes the object
// by the mode and size chosen.
#include <string>

#include "document/outcome.h"
#include "document/picture_place.h"

namespace kz::storage {
struct Element;
}

namespace kz::layout {

// The item type of an embedded object's storage: 1 a link, 2 embedded, 3
// static (a picture without its program).
int embeddedItemType(const storage::Element& object);

class ObjectProperties {
public:
    // The object as the dialog opens on it: its display mode, its frame's
    // size and its full extent in pixels, its item type and the name of its kind.
    struct Entry {
        int mode = 0;
        int width = 0, height = 0;
        int extentX = 0, extentY = 0;
        int itemType = 2;
        std::string typeName, appName;
    };
    ObjectProperties(const Entry& entry, const doc::PictureScreen& screen);

    // The size group's caption (inches or centimetres).
    std::string sizeCaption() const;

    // ---- the controls ----------------------------------------------------
    std::string typeText, typeName, appName;  // 1011, 1012, 1013
    std::string widthText, heightText;        // 1001, 1002
    int mode = 0;                             // 0 zoom, 1 crop, 2 stretch (1008 + mode)

    // ---- the buttons -----------------------------------------------------
    // An up-down arrow: the width (or height) one step of 10 hundredths up
    // or down, at most 25.40 inches.
    void step(bool width, int direction);
    // Original Size: the object's full extent.
    void showOriginalSize();
    // Current size: the frame's size on opening.
    void showCurrentSize();
    // OK: Done when the values pass the checks (changed() tells whether
    // anything differs from the entry); Failed when a message was said and
    // the dialog stays open.
    Outcome ok();
    bool changed() const { return changed_; }
    // What OK took, in pixels.
    int width() const { return width_; }
    int height() const { return height_; }

    static constexpr int kMaxHundredths = 2540;

private:
    void showPixels(int width, int height);
    // The hundredths shown for a size in pixels.
    std::string shownText(int pixels, int dpi) const;

    Entry entry_;
    doc::PictureScreen screen_;
    int width_ = 0, height_ = 0;
    bool changed_ = false;
};

}  // namespace kz::layout
