#pragma once
// The text page's model (a text object's text: a new text replaces it, an
// empty one removes the object) and the export page's model (whether the
// HTML export keeps the angle brackets of the object's text).
#include <string>

#include "dialogs/formats/page_model.h"

namespace kz::formats {

inline constexpr std::size_t kMaxTextObjectLength = 254;
// The layout status bit of an object whose text is HTML already.
inline constexpr std::uint32_t kKeepsMarkup = 0x800;

class TextPageModel : public PageModel {
public:
    void load(const PropertySelection& s) override;
    void apply(PropertySelection& s) const override;
    // The text as read, its kept blanks shown as blanks.
    const std::string& oldText() const { return oldText_; }
    const std::string& text() const { return text_; }
    void setText(std::string text);

private:
    std::string oldText_, text_;
};

class ExportPageModel : public PageModel {
public:
    void load(const PropertySelection& s) override;
    void apply(PropertySelection& s) const override;
    int keepBrackets() const { return state_; }  // 0, 1, kMixed
    // Off becomes on, on off, mixed on.
    void click();

private:
    int state_ = 0;
};

}  // namespace kz::formats
