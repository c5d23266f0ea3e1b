#pragma once
// The Calculations menu as a command target: Calculated Field, Total Field,
// User Function, Purge Calculations and Auto Total by their menu ids. A
// command acts when a report's record model is there and its dialog is in
// this build; the others answer that they cannot act, so their menu items
// stay disabled.
#include "dialogs/fields/calc_editor_dialog.h"
#include "platform/dialogs/command_target.h"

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
};

class CalculationCommands : public CommandTarget {
public:
    // The owner is the window the dialogs open over; the settings are the
    // program's (Paste Function Arguments is written back to them).
    CalculationCommands(CKzDoc& doc, EditorSettings& settings, QWidget* owner)
        : doc_(doc), settings_(settings), owner_(owner) {}

    bool handles(int id) const override;
    bool canAct(int id) const override;
    void act(int id) override;

private:
    CKzDoc& doc_;
    EditorSettings& settings_;
    QWidget* owner_;
};

}  // namespace kz::fields
