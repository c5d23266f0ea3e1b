/*
 * Routes the Calculations menu ids to their modal dialogs. canAct() decides whether an item is
 * enabled, from the document's state and, for some commands, from the layout's selection or the
 * unused definitions; act() then builds fresh editor settings, runs the dialog, writes the paste
 * preference back and tells the layout that definitions may have changed.
 */
#include "dialogs/fields/calculation_commands.h"

#include <algorithm>
#include <map>
#include <vector>

#include "dialogs/fields/auto_total.h"
#include "dialogs/fields/auto_total_dialog.h"
#include "dialogs/fields/definition_list_dialog.h"
#include "dialogs/fields/purge.h"
#include "dialogs/fields/udf_list_dialog.h"
#include "dialogs/params/parameter_field_dialogs.h"
#include "document/kz_doc.h"
#include "model/composite.h"

namespace kz::fields {

// One shared instance, made at the first call and kept until the program ends, so the reference a
// command object stores stays valid.
LayoutHost& noLayoutHost() {
    static LayoutHost none;
    return none;
}

EditorSettings editorSettings(const UiSettings& ui) {
    EditorSettings s;
    // A stored value outside the enum is pulled in before the cast: 7 becomes 2, -1 becomes 0.
    s.lists.lineText = LineText(std::clamp(ui.fieldLists, 0, 2));
    s.lists.sortNames = ui.sortFieldNames != 0;
    s.pasteArguments = ui.pasteArgs != 0;
    s.coloredTotals = ui.bandClr1 != 0;
    return s;
}

bool CalculationCommands::handles(int id) const {
    return id == kCmdCalculatedField || id == kCmdTotalField || id == kCmdUserFunction || id == kCmdPurgeCalculations ||
           id == kCmdAutoTotal || id == kCmdParameterField;
}

bool CalculationCommands::canAct(int id) const {
    CKzDoc* doc = document_();
    // A run holds the report: its definitions cannot change under it.
    if (!doc || !doc->reportOpen || doc->runActive || !doc->RecordModel()) return false;
    // These two need more than an open report, so they are answered before the general list of
    // ids.
    if (id == kCmdAutoTotal) return canAutoTotal(*doc, *doc->RecordModel(), layout_.selectedFields());
    if (id == kCmdPurgeCalculations) return unusedKindsNow(*doc, *doc->RecordModel()) != 0;
    return id == kCmdCalculatedField || id == kCmdTotalField || id == kCmdUserFunction || id == kCmdPurgeCalculations ||
           id == kCmdParameterField;
}

// Only the model's presence is tested here. The open report and a run in progress are canAct()'s
// checks, so it has to be asked first.
void CalculationCommands::act(int id) {
    CKzDoc* doc = document_();
    CKzComposite* model = doc ? doc->RecordModel() : nullptr;
    if (!model) return;
    EditorSettings settings = editorSettings(settings_);
    settings.reportPath = std::string(doc->Paths().get(kPathReportFile));
    settings.fieldViewer = doc->dataDictionary;
    settings.fieldPrompt = [this](int field) { layout_.showFieldPrompt(field); };
    switch (id) {
    case kCmdCalculatedField:
    case kCmdTotalField: {
        const DefinitionKind kind = id == kCmdTotalField ? DefinitionKind::Totals : DefinitionKind::Calculations;
        DefinitionListDialog list(owner_, *doc, *model, kind, settings, layout_);
        list.exec();
        break;
    }
    case kCmdUserFunction: {
        UdfListDialog list(owner_, *doc, *model, settings);
        list.exec();
        break;
    }
    case kCmdPurgeCalculations: {
        // Where each field stood: a purge moves the ones after it up.
        std::vector<const FieldEntry*> before;
        // The pointers serve as identities only: after the purge some point to deleted entries, so
        // they are compared and never dereferenced.
        for (const auto& f : model->fields) before.push_back(f.get());
        if (runPurgeDialog(owner_, *doc, *model)) {
            std::map<const FieldEntry*, int> after;
            for (std::size_t i = 0; i < model->fields.size(); ++i)
                after.emplace(model->fields[i].get(), static_cast<int>(i));
            // Indexed by old position, -1 for a removed field: if B goes from A, B, C, D, the
            // result is 0, -1, 1, 2.
            std::vector<int> newIndexOf;
            for (const FieldEntry* f : before) {
                const auto it = after.find(f);
                newIndexOf.push_back(it == after.end() ? -1 : it->second);
            }
            layout_.fieldsRenumbered(newIndexOf);
        }
        break;
    }
    case kCmdParameterField: params::runParameterFieldDialog(owner_, *doc, settings, layout_); break;
    case kCmdAutoTotal: runAutoTotalDialog(owner_, *doc, *model, settings, layout_); break;
    default: break;
    }
    // Done after Cancel as well, since the preference may have been switched in an editor that was
    // then cancelled.
    settings_.pasteArgs = settings.pasteArguments ? 1 : 0;
    layout_.definitionsChanged();
}

}  // namespace kz::fields
