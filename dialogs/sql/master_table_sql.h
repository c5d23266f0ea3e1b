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
namespace sql {
class SqlTables;
}
}  // namespace kz

namespace kz::sqldlg {

data::MasterOkResult sqlMasterTableOk(CKzDoc& doc, CKzComposite& model, MasterTableRequest& request,
                                      const std::string& oldAlias, fields::CalcPrompts& prompts);

// The same for a report built on a user statement, whose statement the
// user rewrote: the result is described again into the master table's
// slot, the fields it no longer gives confirmed as for a new table (a
// refusal undoes the change), and the new text becomes the report's. The
// statement unchanged (compared as typed) changes nothing. A statement that is
// refused or fails to describe its result shows why and leaves the report
// and its statement as they were.
data::MasterOkResult sqlStatementOk(CKzDoc& doc, CKzComposite& model, sql::SqlTables& tables,
                                    const std::string& statement, fields::CalcPrompts& prompts);

// Whether anything depends on the master table: a related table joined
// through one of its fields, or an entry (a calculation, a total) that uses
// one (the master table cannot then be cleared). The entries' marks are
// left as they were.
bool masterTableHasDependants(CKzComposite& model);

}  // namespace kz::sqldlg
