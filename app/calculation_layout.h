#pragma once
// The Calculations dialogs' side of the design view: the field selected
// there is preselected in their lists, the layout is built again after
// definitions were made, changed or removed, a field dragged out of a
// list is placed where it is dropped, and the field a list selects is
// described on the status bar.
#include "app/drag_cursor.h"
#include "dialogs/fields/layout_host.h"

namespace kz {

class CMainFrame;
struct UiSettings;

class CalculationLayout : public fields::LayoutHost {
public:
    // ui: the settings that say how a field is described on the status bar.
    explicit CalculationLayout(CMainFrame& frame, const UiSettings* ui = nullptr) : frame_(frame), ui_(ui) {}
    int selectedField() const override;
    std::vector<int> selectedFields() const override;
    bool placeTotals(int band, const std::vector<std::pair<int, int>>& totalsAndSources) override;
    void definitionsChanged() override;
    void definitionsRemoved() override;
    void fieldsRenumbered(const std::vector<int>& newIndexOf) override;
    bool acceptsDropAt(int x, int y) const override;
    bool dropField(int field, int x, int y) override;
    void trackFieldDrag(int x, int y) override;
    void endFieldDrag(bool placed) override;
    void showPrompt(std::string_view text) override;
    void showFieldPrompt(int field) override;
    // Places a field that is not on the layout yet at the edit cursor (on
    // the cursor's band line, at its column; width in columns, 0 the
    // field's own) and selects it; false when there is no view or the
    // field is placed already.
    bool insertFieldAtCursor(int field, int width = 0);

private:
    CMainFrame& frame_;
    const UiSettings* ui_;
    DragCursor dragCursor_;
};

}  // namespace kz
