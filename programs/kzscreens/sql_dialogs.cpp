// kzscreens entries of the SQL designer (kzscreens --sql), each opened by
// its menu command over the SQL twin of the sample report: the data-source
// dialogs, the master table with its table list, the statement editor of
// a new report on the user's own statement, the join editor, Open
// with its data-source box, Show SQL, Limit Result, the data-source
// preferences and the logon dialog.
#include <QApplication>
#include <QDialog>
#include <QPushButton>
#include <QTimer>
#include <string>

#include "app/kz_app.h"
#include "dialogs/sql/logon_dialog.h"
#include "document/kz_doc.h"
#include "platform/ui/template_dialog.h"
#include "programs/kzscreens/screen_registry.h"

namespace {

// Pictures the dialog of the template once it is up over the others, then
// cancels every dialog up.
void pictureWhenUp(kz::ScreenContext& c, const char* name) {
    QTimer::singleShot(0, [&c, name] {
        auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!d || d->objectName() != name) {
            pictureWhenUp(c, name);
            return;
        }
        c.grabModal();
        while (auto* up = qobject_cast<QDialog*>(QApplication::activeModalWidget())) up->reject();
    });
}

// Pictures the join editor with its options shown, then cancels every
// dialog up.
void pictureExpanded(kz::ScreenContext& c) {
    auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (!d || d->objectName() != "SqlDRelate") {
        QTimer::singleShot(0, [&c] { pictureExpanded(c); });
        return;
    }
    if (auto* options = qobject_cast<QPushButton*>(kz::ui::dialogItem(d, 214))) options->click();
    d->adjustSize();
    c.grabModal();
    while (auto* up = qobject_cast<QDialog*>(QApplication::activeModalWidget())) up->reject();
}

// Opens the dialog of the command, then presses a button of it.
void pressInDialog(kz::ScreenContext& c, int command, const char* inner, int button) {
    c.manual = true;
    pictureWhenUp(c, inner);
    QTimer::singleShot(0, [button] {
        if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
            if (auto* b = qobject_cast<QPushButton*>(kz::ui::dialogItem(d, button))) b->click();
    });
    c.command(command);
}

// The report's data source is connected: File > Data Source Connections
// lists the connected ones.
const kz::ScreenRegistrar connected(
    "CurConnect", [](kz::ScreenContext& c) { c.command(32005); }, true);

// Add... in it lists the machine's data sources not yet connected.
const kz::ScreenRegistrar dataSources(
    "DSlist", [](kz::ScreenContext& c) { pressInDialog(c, 32005, "DSlist", 201); }, true);

const kz::ScreenRegistrar masterTable(
    "SqlDatabase", [](kz::ScreenContext& c) { c.command(30600); }, true);
const kz::ScreenRegistrar tableList(
    "ListTables", [](kz::ScreenContext& c) { pressInDialog(c, 30600, "ListTables", 214); }, true);
// File > New User-SQL, set to make an instant report: the table list in
// its statement form.
const kz::ScreenRegistrar statementEditor(
    "ListTables-statement",
    [](kz::ScreenContext& c) {
        kz::CKzDoc* doc = c.app.document();
        if (!doc) return;
        const int preference = doc->fileNewPreference;
        doc->fileNewPreference = 2;
        c.manual = true;
        pictureWhenUp(c, "ListTables");
        c.command(32002);
        doc->fileNewPreference = preference;
    },
    true);
// Database > Joins on a report without joins starts New Join at once; its
// options shown.
const kz::ScreenRegistrar joinEditor(
    "SqlDRelate",
    [](kz::ScreenContext& c) {
        c.manual = true;
        QTimer::singleShot(0, [&c] { pictureExpanded(c); });
        c.command(30610);
    },
    true);
const kz::ScreenRegistrar showSql(
    "DShowSQL", [](kz::ScreenContext& c) { c.command(30650); }, true);
const kz::ScreenRegistrar limitResult(
    "DLimitResult", [](kz::ScreenContext& c) { c.command(30660); }, true);
// File > Open with its data-source box under the file list.
const kz::ScreenRegistrar openWithDataSource(
    "IDD_DSOVERRIDE", [](kz::ScreenContext& c) { c.command(32001); }, true);
const kz::ScreenRegistrar preferences(
    "DLogPrefs", [](kz::ScreenContext& c) { c.command(32023); }, true);
// The logon a data source asks for when it refuses a connection without one.
const kz::ScreenRegistrar logon(
    "DLogon",
    [](kz::ScreenContext& c) {
        c.manual = true;
        pictureWhenUp(c, "DLogon");
        std::string user = "reader";
        kz::sql::SecretText password;
        kz::sqldlg::runLogonDialog(QApplication::activeWindow(), "KzSample",
                                   "connection to server on socket \"/run/postgresql/.s.PGSQL.5432\" failed: "
                                   "fe_sendauth: no password supplied",
                                   user, password);
    },
    true);

}  // namespace
