#pragma once
// What the Calculations dialogs ask of the design view: the field selected
// on the layout (preselected in the lists), the layout shown again after
// definitions changed, and a field dragged out of a list placed where it
// is dropped. The default has no view: nothing selected, nothing to show
// again, nowhere to drop.
#include <string_view>
#include <utility>
#include <vector>

namespace kz::fields {

class LayoutHost {
public:
    virtual ~LayoutHost() = default;
    // The field of the one selected object (a reference copy answers the
    // field it shows); -1 when not exactly one field is selected.
    virtual int selectedField() const { return -1; }
    // The fields of the objects selected on the layout in layout order;
    // empty when nothing, or an object that is no field, is selected.
    virtual std::vector<int> selectedFields() const { return {}; }
    // Auto Total's totals (each with the field it totals) on a new band
    // line at the first line of the band, each under its field. False when
    // the report has no line of the band or no room for one more.
    virtual bool placeTotals(int /*band*/, const std::vector<std::pair<int, int>>& /*totalsAndSources*/) {
        return false;
    }
    // Definitions were made, changed or removed: the layout follows.
    virtual void definitionsChanged() {}
    // Definitions were deleted: the fields after them moved up, so nothing
    // stays selected or current under an index that now names another
    // field; then the layout follows.
    virtual void definitionsRemoved() { definitionsChanged(); }
    // Definitions were purged: what was selected or current follows its
    // field to its new index (newIndexOf by old index, -1 for a field that
    // is gone); then the layout follows.
    virtual void fieldsRenumbered(const std::vector<int>& /*newIndexOf*/) { definitionsChanged(); }
    // Whether a point of the screen (global pixels) lies on the layout.
    virtual bool acceptsDropAt(int /*x*/, int /*y*/) const { return false; }
    // While a field is dragged outside its dialog the edit cursor's band
    // line and the ruler's mark follow the pointer (a point of the screen);
    // a drag that places nothing puts the cursor back where it was.
    virtual void trackFieldDrag(int /*x*/, int /*y*/) {}
    virtual void endFieldDrag(bool /*placed*/) {}
    // A field dropped at a point of the screen: the edit cursor moves there
    // and the field is placed at it. False when the point is off the
    // layout or the field is on the layout already.
    virtual bool dropField(int /*field*/, int /*x*/, int /*y*/) { return false; }
    // The main window's status-bar prompt while a dialog asks something
    // (empty gives the line back).
    virtual void showPrompt(std::string_view /*text*/) {}
    // The status bar's prompt of the field a list selected (-1: none, the
    // prompt cleared).
    virtual void showFieldPrompt(int /*field*/) {}
};

LayoutHost& noLayoutHost();

}  // namespace kz::fields
