/*
 * Runs the two dialogs that change what the report's master table reads: one edits the user
 * statement, the other picks a table and its alias. Both work on a local copy, a string or a
 * MasterTableRequest, and leave checking and applying to sqlStatementOk or sqlMasterTableOk. A
 * refusal keeps the user in the dialog with the input intact, so a true result means the change
 * was accepted.
 */
#include "dialogs/sql/master_table_sql_dialog.h"

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <memory>
#include <string>

#include "dialogs/fields/dialog_items.h"
#include "dialogs/fields/qt_calc_prompts.h"
#include "dialogs/sql/joins.h"
#include "dialogs/sql/master_table_sql.h"
#include "dialogs/sql/table_list_dialog.h"
#include "document/kz_doc.h"
#include "model/composite.h"
#include "model/master_request.h"
#include "platform/ui/template_dialog.h"
#include "platform/ui/text.h"
#include "platform/ui/window_services.h"
#include "sql/sql_session.h"
#include "sql/sql_tables.h"

namespace kz::sqldlg {

namespace {

using fields::item;
using fields::onClick;

enum MasterItem : int { kIdTableName = 200, kIdAlias = 201, kIdTable = 214, kIdClear = 226 };
constexpr int kAliasLimit = 8;
constexpr int kHelpMasterTable = 1003;

}  // namespace

bool runSqlStatementChange(QWidget* owner, CKzDoc& doc, CKzComposite& model, sql::SqlTables& tables) {
    fields::QtCalcPrompts prompts(owner);
    // Declared outside the loop, so a refused text comes back in the editor instead of the
    // report's own. An unchanged text is accepted at once by sqlStatementOk, so true does not
    // prove that the statement differs.
    std::string statement = tables.userStatement();
    for (;;) {
        if (runStatementEditor(owner, statement) != kTableChosen) return false;
        if (sqlStatementOk(doc, model, tables, statement, prompts).accepted) return true;
    }
}

bool runSqlMasterTableDialog(QWidget* owner, CKzDoc& doc, CKzComposite& model, sql::SqlSession& session) {
    std::unique_ptr<QDialog> dialog = ui::loadDialogTemplate("SqlDatabase", owner);
    if (!dialog) return false;
    QDialog* d = dialog.get();
    fields::QtCalcPrompts prompts(d);
    MasterTableRequest request;
    model.GetMasterTableSettings(request);
    // Taken before any edit, because request.alias is overwritten at OK and the rename in the
    // export specifications needs the alias the model still has.
    const std::string oldAlias = request.alias;
    auto* table = item<QLabel>(d, kIdTableName);
    auto* alias = item<QLineEdit>(d, kIdAlias);
    alias->setMaxLength(kAliasLimit);

    // SetMasterTableControls: without a table both are emptied and off;
    // Clear only while nothing depends on the master table.
    const auto setControls = [&](bool on) {
        if (!on) {
            table->clear();
            alias->clear();
        }
        table->setEnabled(on);
        alias->setEnabled(on);
        // Dependants are looked up in the model, not in the pending request, so picking another
        // table here does not change the answer before OK.
        item<QWidget>(d, kIdClear)->setEnabled(on && !masterTableHasDependants(model));
        item<QWidget>(d, fields::kIdOk)->setFocus();
    };
    if (!request.tablePath.empty()) {
        table->setText(ui::toQt(request.tablePath));
        alias->setText(ui::toQt(request.alias));
        setControls(true);
    } else {
        setControls(false);
    }
    onClick(d, kIdTable, d, [&] {
        // The list works on a copy, so cancelling it leaves the request as it was.
        std::string name = request.tablePath;
        if (runTableList(d, session, TableListMode::Master, name) != kTableChosen || name.empty()) return;
        request.tablePath = name;
        table->setText(ui::toQt(name));
        alias->setText(ui::toQt(defaultTableAlias(model, name)));
        alias->selectAll();
        setControls(true);
    });
    onClick(d, kIdClear, d, [&] {
        request.tablePath.clear();
        request.alias.clear();
        setControls(false);
    });
    onClick(d, fields::kIdOk, d, [&] {
        // The edit field limits characters, while this cut limits the bytes of the converted text.
        request.alias = ui::fromQt(alias->text()).substr(0, kAliasLimit);
        const data::MasterOkResult r = sqlMasterTableOk(doc, model, request, oldAlias, prompts);
        // An empty alias may have been replaced by the table's default one even when the change
        // was refused, so the field is filled again in both cases.
        alias->setText(ui::toQt(request.alias));
        if (r.accepted) {
            d->accept();
            return;
        }
        // Help is the fallback and matches kStayOnHelp, into which sqlMasterTableOk turns every
        // place this dialog has no control for.
        int focus = fields::kIdHelp;
        if (r.focus == kLocusTable) focus = kIdTable;
        if (r.focus == kLocusAlias) focus = kIdAlias;
        if (r.focus == data::kStayOnOk) focus = fields::kIdOk;
        item<QWidget>(d, focus)->setFocus();
        if (focus == kIdAlias) alias->selectAll();
    });
    fields::connectCloseAndHelp(d, kHelpMasterTable);
    d->adjustSize();
    if (owner) ui::centerOnFrame(d, owner);
    return d->exec() == QDialog::Accepted;
}

}  // namespace kz::sqldlg
