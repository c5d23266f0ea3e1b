#pragma once
// What the SQL designer's Master Table dialog decides at OK: an empty alias
// of a table becomes its default one; the record model checks the change
// (it opens the table on the current data source), the user confirms the
// fields the new table would lose, and the change is applied, the sorted
// records dropped and the old alias renamed in the export specifications.
// Every refusal leaves the model as it was.
#include <string>

#include "dialogs/data/master_table.h"

namespace kz {
class CKzDoc;
class CKzComposite;
struct MasterTableRequest;
}  // namespace kz

namespace kz::sqldlg {

data::MasterOkResult sqlMasterTableOk(CKzDoc& doc, CKzComposite& model, MasterTableRequest& request,
                                      const std::string& oldAlias, fields::CalcPrompts& prompts);

// Whether a related table is joined through a field of the master table
// (the master table cannot then be cleared).
bool masterTableHasDependants(const CKzComposite& model);

}  // namespace kz::sqldlg
