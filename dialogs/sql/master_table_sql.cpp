#include "dialogs/sql/master_table_sql.h"

#include <cstdint>
#include <vector>

#include "dialogs/sql/joins.h"
#include "document/kz_doc.h"
#include "model/composite.h"
#include "model/field_entry.h"
#include "model/master_request.h"
#include "model/table_slot.h"
#include "sql/sql_tables.h"

namespace kz::sqldlg {

bool masterTableHasDependants(CKzComposite& model) {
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
    if (!master) return false;
    // Any other entry that uses a master table's field (a calculation, a
    // total, a duplicate): the master table's entries are marked and the
    // marks spread to what uses them; the marks are then taken off again.
    constexpr std::uint32_t kMarks = kFfWorkMark | kFfMarked;
    std::vector<std::uint32_t> before;
    before.reserve(model.fields.size());
    for (const auto& f : model.fields) {
        before.push_back(f->fieldFlags & kMarks);
        f->fieldFlags &= ~kMarks;
        if (f->tableSlot == 0 && !f->isDuplicate() && !f->isTotal() && !(f->fieldFlags & kFfCalculation))
            f->fieldFlags |= kFfWorkMark;
    }
    const bool stopped = model.MarkDependentFieldsAndTables(false) != EngineError::Ok;
    bool used = stopped;
    for (std::size_t i = 0; i < model.fields.size(); ++i) {
        FieldEntry& f = *model.fields[i];
        const bool own = f.tableSlot == 0 && !f.isDuplicate() && !f.isTotal() && !(f.fieldFlags & kFfCalculation);
        if (!own && (f.fieldFlags & kMarks)) used = true;
        f.fieldFlags = (f.fieldFlags & ~kMarks) | (i < before.size() ? before[i] : 0);
    }
    return used;
}

namespace {

// A table of the data source has no index or scope of ours.
void clearIndexAndScope(MasterTableRequest& request) {
    request.indexPath.clear();
    request.tag.clear();
    request.keyType = 0;
    request.lowText.clear();
    request.highText.clear();
    request.startParameter = request.endParameter = nullptr;
}

}  // namespace

data::MasterOkResult sqlStatementOk(CKzDoc& doc, CKzComposite& model, sql::SqlTables& tables,
                                    const std::string& statement, fields::CalcPrompts& prompts) {
    // Compared as typed: a literal whose case changed reads other rows.
    if (statement == tables.userStatement()) return {true, 0};
    std::string error;
    if (!tables.BeginStatementChange(statement, &error)) {
        prompts.error(error);
        return {false, kLocusTable};
    }
    MasterTableRequest request;
    model.GetMasterTableSettings(request);
    const std::string oldAlias = request.alias;
    clearIndexAndScope(request);
    // Named by its text, the slot is opened again (its result table keeps
    // its name) and describes the new statement.
    request.tablePath = statement;
    // A refusal shows the data source's own word on the statement too.
    if (auto refused = data::checkMasterTableChange(model, request, prompts, &tables.lastError())) {
        tables.CancelStatementChange();
        return {false, refused->focus == data::kStayOnOk ? data::kStayOnOk : kLocusTable};
    }
    tables.EndStatementChange();
    data::applyMasterTableChange(doc, model, request, oldAlias);
    return {true, 0};
}

data::MasterOkResult sqlMasterTableOk(CKzDoc& doc, CKzComposite& model, MasterTableRequest& request,
                                      const std::string& oldAlias, fields::CalcPrompts& prompts) {
    clearIndexAndScope(request);
    if (request.alias.empty() && !request.tablePath.empty())
        request.alias = defaultTableAlias(model, request.tablePath);
    if (auto refused = data::checkMasterTableChange(model, request, prompts)) {
        const int l = refused->focus;
        return {false, l == kLocusTable || l == kLocusAlias || l == data::kStayOnOk ? l : data::kStayOnHelp};
    }
    data::applyMasterTableChange(doc, model, request, oldAlias);
    return {true, 0};
}

}  // namespace kz::sqldlg
