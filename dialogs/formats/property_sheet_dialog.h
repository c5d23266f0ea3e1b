#pragma once
// The field property sheet: the pages of the selection's sheet in tabs,
// OK (Enter) and Apply writing every page back once the page on top may be
// left, Cancel (Escape) writing nothing more.
class QWidget;

namespace kz::formats {

class PropertySheetModel;

// Told after Apply wrote the pages into the selection while the sheet
// stays open, so that the report shows them.
class PropertySheetHost {
public:
    virtual ~PropertySheetHost() = default;
    virtual void applied() {}
};
PropertySheetHost& noPropertySheetHost();

// Runs the sheet modally over the owner, opening on the remembered page
// (0 the format page, 1 alignment, 2 comment), which it updates. True when
// the model has written the selection: the sheet was confirmed, or Apply
// was pressed before it was cancelled.
bool runPropertySheet(QWidget* owner, PropertySheetModel& model, int& lastPage,
                      PropertySheetHost& host = noPropertySheetHost());

}  // namespace kz::formats
