// kzscreens entries of the SQL designer (kzscreens --sql), each opened by
// its menu command over the SQL twin of the sample report: the data-source
// dialogs, the master table with its table list, the statement editor of
// a new report on the user's own statement, the join editor and the list
// of joins, the notice of a data source without tables, Open with its
// data-source box, Show SQL, Limit Result, the data-source preferences and
// the logon dialog.
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <functional>
#include <string>

#include "app/kz_app.h"
#include "dialogs/sql/logon_dialog.h"
#include "document/kz_doc.h"
#include "model/composite.h"
#include "platform/dialogs/message_sink.h"
#include "platform/ui/template_dialog.h"
#include "platform/ui/test_hook.h"
#include "programs/kzscreens/modal_steps.h"
#include "programs/kzscreens/screen_registry.h"
#include "sql/sql_tables.h"

namespace {

kz::sql::SqlSession* sessionOf(kz::ScreenContext& c) {
    kz::CKzDoc* doc = c.app.document();
    kz::CKzComposite* model = doc ? doc->RecordModel() : nullptr;
    kz::sql::SqlTables* tables = model ? kz::sql::SqlTables::of(*model) : nullptr;
    return tables ? &tables->session() : nullptr;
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
    kz::cancelEveryDialog();
}

// Opens the dialog of the command, then presses a button of it.
void pressInDialog(kz::ScreenContext& c, int command, const char* inner, int button) {
    c.manual = true;
    kz::pictureWhenUp(c, inner);
    QTimer::singleShot(0, [button] {
        if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) kz::pressButton(d, button);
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
        kz::pictureWhenUp(c, "ListTables");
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
// Database > Joins on a report with a join: New Join made first (the
// orders table again, under an alias of its own, by the customer), then
// the list of joins pictured; the join is deleted again from the list, as
// a user would, so that the other entries find the report as it was.
const kz::ScreenRegistrar joinList(
    "SqlDRel",
    [](kz::ScreenContext& c) {
        c.manual = true;
        kz::whenDialogUp("SqlDRelate", [&c](QDialog* editor) {
            // The customer field, picked from the closed list by the keys.
            auto* from = qobject_cast<QComboBox*>(kz::ui::dialogItem(editor, 201));
            from->setFocus();
            for (int i = 0; i <= from->count() && !from->currentText().startsWith("CUSTOMER"); ++i) {
                QKeyEvent down(QEvent::KeyPress, from->currentIndex() < 0 ? Qt::Key_Home : Qt::Key_Down,
                               Qt::NoModifier);
                QApplication::sendEvent(from, &down);
            }
            kz::whenDialogUp("ListTables", [](QDialog* list) {
                auto* tables = qobject_cast<QListWidget*>(kz::ui::dialogItem(list, 200));
                if (tables->currentRow() < 0) tables->setCurrentRow(0);
                kz::pressButton(list, 1);
            });
            kz::pressButton(editor, 203);
            qobject_cast<QLineEdit*>(kz::ui::dialogItem(editor, 204))->setText("ORDERS2");
            kz::whenDialogUp("SqlDRel", [&c](QDialog* joins) {
                c.grabModal();
                // Delete asks to confirm, or lists the fields that go with
                // the table: Yes, or OK to the list.
                if (kz::ui::TestHook* hook = kz::ui::TestHook::active()) hook->answerMessage(kz::kIdYes);
                QTimer::singleShot(0, [] {
                    auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
                    if (d && d->objectName() == "DDelCon") kz::pressButton(d, 1);
                });
                kz::pressButton(joins, 201);
                kz::cancelEveryDialog();
            });
            kz::pressButton(editor, 1);
        });
        c.command(30610);
    },
    true);
// File > New on a data source without tables: a third data source, an
// empty database, connected and chosen among the connected ones; the
// notice stands where the table list would.
const kz::ScreenRegistrar noTables(
    "NoTables",
    [](kz::ScreenContext& c) {
        kz::sql::SqlSession* session = sessionOf(c);
        kz::CKzDoc* doc = c.app.document();
        const char* empty = "KzSampleEmpty";
        if (!session || !doc || session->ConnectDataSource(empty, false) != 1) return;
        const int preference = doc->fileNewPreference;
        doc->fileNewPreference = 2;
        c.manual = true;
        kz::whenDialogUp("CurConnect", [empty](QDialog* d) {
            auto* list = qobject_cast<QListWidget*>(kz::ui::dialogItem(d, 200));
            const auto found = list->findItems(empty, Qt::MatchExactly);
            if (!found.isEmpty()) list->setCurrentItem(found.front());
            kz::pressButton(d, 1);
        });
        kz::whenDialogUp("NoTables", [&c](QDialog*) {
            c.grabModal();
            kz::cancelEveryDialog();
        });
        c.command(32000);
        doc->fileNewPreference = preference;
        session->DisconnectDataSource(empty);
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
        kz::pictureWhenUp(c, "DLogon");
        std::string user = "reader";
        kz::sql::SecretText password;
        kz::sqldlg::runLogonDialog(QApplication::activeWindow(), "KzSample",
                                   "connection to server on socket \"/run/postgresql/.s.PGSQL.5432\" failed: "
                                   "fe_sendauth: no password supplied",
                                   user, password);
    },
    true);

}  // namespace
