#include "dialogs/fields/calculation_commands.h"

#include "dialogs/fields/definition_list_dialog.h"
#include "document/kz_doc.h"

namespace kz::fields {

bool CalculationCommands::handles(int id) const {
    return id == kCmdCalculatedField || id == kCmdTotalField || id == kCmdUserFunction || id == kCmdPurgeCalculations ||
           id == kCmdAutoTotal;
}

bool CalculationCommands::canAct(int id) const {
    if (!doc_.RecordModel()) return false;
    // User functions, and Auto Total on the design view's selection, have
    // no dialog in this build.
    return id == kCmdCalculatedField || id == kCmdTotalField || id == kCmdPurgeCalculations;
}

void CalculationCommands::act(int id) {
    CKzComposite* model = doc_.RecordModel();
    if (!model) return;
    switch (id) {
    case kCmdCalculatedField:
    case kCmdTotalField: {
        DefinitionListDialog list(owner_, doc_, *model,
                                  id == kCmdTotalField ? DefinitionKind::Totals : DefinitionKind::Calculations,
                                  settings_);
        list.exec();
        break;
    }
    case kCmdPurgeCalculations: runPurgeDialog(owner_, doc_, *model); break;
    default: break;
    }
}

}  // namespace kz::fields
