#pragma once
// What the status bar's prompt pane describes of the design view: the
// current object, by the document list that holds its record, and the
// band lines selected. Plain C++: the design view implements it; until one
// is attached the frame works against noPromptSource(), which has no
// current object and no line selected.
#include <string>
#include <vector>

namespace kz {

struct PromptObject {
    enum class Kind { None, Field, Text, Line, Box, Picture, Embedded, Chart };
    Kind kind = Kind::None;
    // The object's record: the field entry of a field, else its place in
    // its kind's list of the document (text objects, lines and boxes,
    // pictures, embedded items, charts).
    int index = -1;
    // The band line the object stands on.
    int bandLine = -1;
    // Lines, boxes and embedded items: their extent on the screen, and the
    // screen's pixels per inch.
    int widthPixels = 0, heightPixels = 0;
    int pixelsPerInchX = 96, pixelsPerInchY = 96;
    // Embedded items: the full name of their kind; empty when the item
    // cannot give it.
    std::string typeName = {};
};

class PromptSource {
public:
    virtual ~PromptSource() = default;
    virtual PromptObject currentObject() const { return {}; }
    // The band lines selected in the band view, in order.
    virtual std::vector<int> selectedBandLines() const { return {}; }
    // Whether the design view has the keyboard focus (a field's comment
    // stands for its name in the prompt only then when the field lists show
    // comments).
    virtual bool hasFocus() const { return true; }
    // Whether a keyboard gesture of the view (the marking of band lines, a
    // move with the cursor keys) has put its own prompt in the pane, which
    // then stays until it ends.
    virtual bool holdsPrompt() const { return false; }
};

// A view with nothing current and nothing selected.
PromptSource& noPromptSource();

}  // namespace kz
