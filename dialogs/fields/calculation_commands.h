#pragma once
// The Calculations menu as a command target: Calculated Field, Total Field,
// Parameter Field, User Function, Purge Calculations and Auto Total by
// their menu ids. A
// command acts when a report's record model is there and its dialog is in
// this build; the others answer that they cannot act, so their menu items
// stay disabled.
#include <functional>

#include "dialogs/fields/calc_editor_dialog.h"
#include "dialogs/fields/layout_host.h"
#include "platform/dialogs/command_target.h"
#include "services/settings.h"

class QWidget;

namespace kz {
class CKzDoc;
}

namespace kz::fields {

enum CalculationCommand : int {
    kCmdCalculatedField = 30700,
    kCmdTotalField = 30710,
    kCmdUserFunction = 30720,
    kCmdPurgeCalculations = 30730,
    kCmdAutoTotal = 30740,
    kCmdParameterField = 32808,
};

class CalculationCommands : public CommandTarget {
public:
    // document answers the program's document (null: none); the owner is
    // the window the dialogs open over; the settings are the program's
    // (Paste Function Arguments is written back to them).
    CalculationCommands(std::function<CKzDoc*()> document, UiSettings& settings, QWidget* owner,
                        LayoutHost& layout = noLayoutHost())
        : document_(std::move(document)), settings_(settings), owner_(owner), layout_(layout) {}

    bool handles(int id) const override;
    bool canAct(int id) const override;
    void act(int id) override;

private:
    std::function<CKzDoc*()> document_;
    UiSettings& settings_;
    QWidget* owner_;
    LayoutHost& layout_;
};

// The list and editor preferences of the program's settings.
EditorSettings editorSettings(const UiSettings& ui);

}  // namespace kz::fields
