#include "app/template_master.h"

#include "app/app_strings.h"
#include "dialogs/data/master_table.h"
#include "dialogs/fields/qt_calc_prompts.h"
#include "document/doc_strings.h"
#include "document/kz_doc.h"
#include "model/composite.h"
#include "model/master_request.h"
#include "platform/codepage/codepage.h"
#include "platform/strings/message_text.h"

namespace kz {

namespace {

constexpr unsigned kMasterTableHelp = 1044;

// An alias that no related table has: the default one made unique again
// until none matches.
std::string uniqueMasterAlias(const CKzComposite& model, std::string alias) {
    for (int tries = 0; tries < 26 * 7 + 1; ++tries) {
        bool taken = false;
        for (int slot = 1; slot < kMaxTables && !taken; ++slot)
            if (const TableSlot* t = model.Slot(slot)) taken = codepage::equalNoCase(t->alias, alias);
        if (!taken) return alias;
        alias = doc::makeMasterAliasUnique(alias);
    }
    return alias;
}

}  // namespace

FileDialogRequest masterTableRequest(const CKzDoc& doc) {
    FileDialogRequest request;
    request.title = messageText(kStrMasterTableTitle);
    request.filter = doc.GetFilterText(kFilterTextTables);
    request.defaultExtension = "DBF";
    request.initialDirectory = doc.dataDirectory;
    request.helpContext = kMasterTableHelp;
    return request;
}

Outcome chooseTemplateMasterTable(QWidget* owner, CKzDoc& doc) {
    CKzComposite* model = doc.RecordModel();
    // The SQL edition's tables come from its data sources, not from files.
    if (!model || doc.edition == Edition::Sql) return Outcome::Done;
    const TableSlot* master = model->Slot(0);
    if (master && !master->path.empty()) return Outcome::Done;  // the template's own table stays
    const FileDialogAnswer answer = fileDialogs().ask(masterTableRequest(doc));
    if (!answer.path || answer.path->empty()) {
        doc.CloseReport(true);
        return answer.shown ? Outcome::Declined : Outcome::Failed;
    }
    // The master's place in the model, which a report without a table
    // may not have yet.
    if (!model->Slot(0) && model->AddTableSlot() != 0) {
        doc.CloseReport(true);
        return Outcome::Failed;
    }
    MasterTableRequest request;
    model->GetMasterTableSettings(request);
    const std::string oldAlias = request.alias;
    request.tablePath = *answer.path;
    std::string alias;
    model->MakeDefaultAlias(*answer.path, alias);
    request.alias = uniqueMasterAlias(*model, alias);
    request.indexPath.clear();
    fields::QtCalcPrompts prompts(owner);
    if (!data::masterTableOk(doc, *model, request, data::kTypeNumeric, oldAlias, prompts).accepted) {
        doc.CloseReport(true);
        return Outcome::Failed;
    }
    // The template's layout has no place for the new table's fields: they
    // are listed, none placed.
    return Outcome::Done;
}

}  // namespace kz
