#pragma once
// Database > Sort Order (template DSort): up to eight sort fields, each
// ascending or descending, with Insert, Delete and Reset on the rows. A
// refused OK keeps the dialog open with its message and the focus on the
// slot at fault; Cancel leaves the report as it was.
#include <functional>
#include <string_view>

#include "dialogs/fields/field_list.h"

class QWidget;

namespace kz {
class CKzDoc;
}

namespace kz::data {

// Runs the dialog over the report; true when OK changed it. The status
// line shows the field chosen last (empty: cleared).
bool runSortOrderDialog(QWidget* owner, CKzDoc& doc, const fields::FieldListSettings& lists,
                        const std::function<void(std::string_view)>& status = {});

}  // namespace kz::data
