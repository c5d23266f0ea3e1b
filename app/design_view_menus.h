#pragma once
// The design view's menu entries (Edit: Undo, Cut, Copy, Paste, Clear,
// Select All; Insert: Band Line; Format: Snap To Grid; View: Grid, Field
// Names), each enabled, checked and named by the view's command target as
// the menu opens.
class QMenuBar;

namespace kz::design {
class DesignView;
}

namespace kz {

void addDesignViewMenus(QMenuBar& bar, design::DesignView& view);

}  // namespace kz
