#pragma once
// The field property sheet: the pages of the selection's sheet in tabs,
// OK (Enter) writing every page back once the page on top may be left,
// Cancel (Escape) writing nothing.
class QWidget;

namespace kz::formats {

class PropertySheetModel;

// Runs the sheet modally over the owner, opening on the remembered page
// (0 the format page, 1 alignment, 2 comment), which it updates. True when
// it was confirmed: the model has then written the selection.
bool runPropertySheet(QWidget* owner, PropertySheetModel& model, int& lastPage);

}  // namespace kz::formats
