#pragma once
// The SQL designer's Database > Joins: the joins list ("SqlDRel", caption
// "Joins") with New, Edit and Delete, and the join editor ("SqlDRelate")
// that its New and Edit open. The editor's state is a JoinEditor; the
// changes go through the join logic of joins.h.
#include <string>

class QWidget;

namespace kz {
class CKzDoc;
class CKzComposite;
namespace sql {
class SqlTables;
}
}  // namespace kz

namespace kz::sqldlg {

// The joins list; true when a join was added, changed or deleted. A report
// without joins starts with New Join, and the list closes when that is
// cancelled while the report has only its master table.
bool runJoinsDialog(QWidget* owner, CKzDoc& doc, CKzComposite& model, sql::SqlTables& tables);

// The join editor for a new join (position 0) or the join at a position;
// true when the join was stored (alias receives its alias).
bool runJoinEditor(QWidget* owner, CKzDoc& doc, CKzComposite& model, sql::SqlTables& tables, int position,
                   std::string* alias = nullptr);

}  // namespace kz::sqldlg
