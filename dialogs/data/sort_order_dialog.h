#pragma once
// Database > Sort Order (template DSort): up to eight sort fields, each
// ascending or descending, with Insert, Delete and Reset on the rows. A
// refused OK keeps the dialog open with its message and the focus on the
// slot at fault; Cancel leaves the report as it was.
#include <functional>
#include <optional>

#include "dialogs/fields/field_list.h"

class QWidget;

namespace kz {
class CKzDoc;
}

namespace kz::data {

// Where the dialog was opened from, and what its "&Group..." needs.
struct SortDialogOptions {
    // Opened from the Group Order dialog: "&Group..." is disabled, so the
    // two cannot open each other twice.
    bool fromGroupOrder = false;
    // Whether the report has groups of the user's own; unset: whether its
    // first group record names a field.
    std::optional<bool> groupsPresent;
    // Group Order's rows in their levels' colours.
    bool coloredGroups = true;
};

// The status line's prompt for a record-model field; -1 clears it.
using FieldPromptSink = std::function<void(int field)>;

// Runs the dialog over the report; true when OK changed it. While a slot's
// list has the focus the status line describes the field it shows; leaving
// the list clears it.
bool runSortOrderDialog(QWidget* owner, CKzDoc& doc, const fields::FieldListSettings& lists,
                        const FieldPromptSink& prompt = {}, const SortDialogOptions& options = {});

}  // namespace kz::data
