#include "dialogs/sql/reselect_table.h"

#include "dialogs/sql/table_list.h"
#include "dialogs/sql/table_list_dialog.h"

namespace kz::sqldlg {

std::optional<std::string> reselectTable(QWidget* owner, sql::SqlSession& session, const std::string& name, bool master,
                                         bool statement) {
    std::string chosen = name;
    const int result =
        statement ? runStatementEditor(owner, chosen)
                  : runTableList(owner, session, master ? TableListMode::Master : TableListMode::EditJoin, chosen);
    if (result != kTableChosen || chosen.empty()) return std::nullopt;
    return chosen;
}

}  // namespace kz::sqldlg
