/*
 * Answers for four menu ids and opens the dialog that belongs to each over the owner window. act
 * fetches the document through document_ on each call, asks canAct, gathers the editor settings
 * and hands them to the dialog's run function. For three of the dialogs the function's answer says
 * whether something changed, and that alone decides whether the layout host is told. The query
 * list's answer is not used.
 */
#include "dialogs/data/data_commands.h"

#include "dialogs/data/group_order_dialog.h"
#include "dialogs/data/master_table_dialog.h"
#include "dialogs/data/query_list_dialog.h"
#include "dialogs/data/relations_dialog.h"
#include "dialogs/fields/calculation_commands.h"
#include "dialogs/fields/key_expression.h"
#include "document/kz_doc.h"

namespace kz::data {

bool DataCommands::handles(int id) const {
    return id == kCmdMasterTable || id == kCmdRelations || id == kCmdGroupOrder || id == kCmdQuery;
}

bool DataCommands::canAct(int id) const {
    const CKzDoc* doc = document_();
    // A run holds the report: its tables and groups cannot change under it.
    if (!doc || !doc->reportOpen || doc->runActive || !doc->RecordModel()) return false;
    // The SQL designer chooses its tables in its own dialogs.
    if (id == kCmdMasterTable || id == kCmdRelations) return fields::hasIndexFiles(*doc->RecordModel());
    // Group order and query get here, and so do foreign ids, which handles turns down.
    return handles(id);
}

void DataCommands::act(int id) {
    CKzDoc* doc = document_();
    CKzComposite* model = doc ? doc->RecordModel() : nullptr;
    // canAct is asked again here, so act does nothing during a run even when the caller skipped
    // the question.
    if (!model || !canAct(id)) return;
    fields::EditorSettings settings = fields::editorSettings(settings_);
    settings.fieldViewer = doc->dataDictionary;
    settings.status = [this](std::string_view text) { layout_.showPrompt(text); };
    settings.fieldPrompt = [this](int field) { layout_.showFieldPrompt(field); };
    bool changed = false;
    switch (id) {
    case kCmdMasterTable: changed = runMasterTableDialog(owner_, *doc, *model, settings); break;
    case kCmdRelations: changed = runRelationsDialog(owner_, *doc, *model, settings); break;
    case kCmdGroupOrder: changed = runGroupOrderDialog(owner_, *doc, *model, settings); break;
    case kCmdQuery: {
        QueryListOptions options;
        options.lists = settings.lists;
        options.sqlEdition = doc->edition == Edition::Sql;
        options.status = settings.status;
        // The layout shows nothing of the query: nothing to draw again.
        runQueryListDialog(owner_, doc, *model, options);
        break;
    }
    default: break;
    }
    if (changed) layout_.definitionsChanged();
}

}  // namespace kz::data
