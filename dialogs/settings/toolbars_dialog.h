#pragma once
// The Toolbars dialog (template DToolBar): which of the standard toolbar
// and the format bar are shown, and whether the bars show tool tips. A
// click on an entry of the list or Space flips it; a typed letter selects
// the entry that begins with it.
class QWidget;

namespace kz::settings {

struct ToolbarChoice {
    bool standard = true;
    bool format = true;
    bool tips = true;
    bool operator==(const ToolbarChoice&) const = default;
};

// Runs the dialog over the owner opened on the choice; false when it was
// cancelled (the choice is then as it was).
bool runToolbarsDialog(QWidget* owner, ToolbarChoice& choice);

}  // namespace kz::settings
