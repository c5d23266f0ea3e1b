#include "dialogs/sql/master_table_sql.h"

#include "dialogs/fields/dependency_question.h"
#include "dialogs/sql/joins.h"
#include "document/kz_doc.h"
#include "model/composite.h"
#include "model/master_request.h"
#include "model/table_slot.h"
#include "sql/sql_tables.h"

namespace kz::sqldlg {

bool masterTableHasDependants(const CKzComposite& model) {
    const TableSlot* master = model.Slot(0);
    const sql::SqlTables* tables = sql::SqlTables::of(model);
    for (int s = 1; master && s < kMaxTables; ++s) {
        const TableSlot* slot = model.Slot(s);
        if (!slot) continue;
        if (slot->parent == master) return true;
        // A join whose from-field is one of the master table's.
        if (tables)
            for (const auto& [from, to] : tables->joinPairs(s))
                if (const FieldEntry* f = model.GetFieldEntry(from); f && f->tableSlot == 0) return true;
    }
    return false;
}

data::MasterOkResult sqlMasterTableOk(CKzDoc& doc, CKzComposite& model, MasterTableRequest& request,
                                      const std::string& oldAlias, fields::CalcPrompts& prompts) {
    // A table of the data source has no index or scope of ours.
    request.indexPath.clear();
    request.tag.clear();
    request.keyType = 0;
    request.lowText.clear();
    request.highText.clear();
    request.startParameter = request.endParameter = nullptr;
    if (request.alias.empty() && !request.tablePath.empty())
        request.alias = defaultTableAlias(model, request.tablePath);
    request.locus = kLocusNone;
    const EngineError code = model.CheckMasterTableChange(request);
    if (code != EngineError::Ok) {
        model.ShowEngineErrorFor(
            [&prompts](std::string_view message) {
                prompts.error(message);
                return 1;
            },
            code);
        const int l = request.locus;
        return {false, l == kLocusTable || l == kLocusAlias ? l : data::kStayOnHelp};
    }
    if (request.locus == kLocusTable &&
        !prompts.confirmDependents(fields::dependencyQuestion(model, fields::kChangeMaster, ""))) {
        model.CancelMasterTableChange();
        return {false, data::kStayOnOk};
    }
    if (model.ApplyMasterTableChange(request)) doc.DiscardSortFile();
    data::refreshAfterTableChange(doc, model, oldAlias, request.alias);
    return {true, 0};
}

}  // namespace kz::sqldlg
