#pragma once
// The base of the property pages' models: a page reads the selection once
// when the sheet is built and writes it when the sheet is confirmed. Each
// control the user changes is marked. A format page (numeric, date,
// date-time, time) writes all it holds: the first selected field's format,
// as changed, goes to every selected field, and fields whose formats differ
// mark the page changed from the start, so that OK alone makes them alike.
// The other pages carry only the marked controls into the objects.
#include "dialogs/formats/property_selection.h"

namespace kz::formats {

class PageModel {
public:
    virtual ~PageModel() = default;
    virtual void load(const PropertySelection& s) = 0;
    virtual void apply(PropertySelection& s) const = 0;
    // Whether the user changed anything on the page.
    bool changed() const { return touched_ != 0; }

protected:
    void touch(unsigned control) { touched_ |= control; }
    bool touched(unsigned control) const { return (touched_ & control) != 0; }
    void untouch() { touched_ = 0; }

private:
    unsigned touched_ = 0;
};

// A check box or radio group over several objects: all agree (0 or 1, or
// the common choice), or they differ.
inline constexpr int kMixed = 2;

}  // namespace kz::formats
