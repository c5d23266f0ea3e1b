/*
 * Runs two modal dialogs on one template, a table picker and a statement editor, plus the notice
 * shown when a data source lists no tables. runTableList first fills a TableList, going through
 * the notice until there is something to list or the user gives up, and only then loads its
 * dialog. From there the TableList holds the owners and tables, and the widgets are refilled from
 * it when the owner changes. The caller's strings are assigned here only on an accepted OK.
 */
#include "dialogs/sql/table_list_dialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <algorithm>
#include <memory>

#include "dialogs/fields/dialog_items.h"
#include "dialogs/sql/sql_dialog_strings.h"
#include "platform/dialogs/message_sink.h"
#include "platform/strings/message_text.h"
#include "platform/ui/message_dialog.h"
#include "platform/ui/template_dialog.h"
#include "platform/ui/text.h"
#include "platform/ui/window_services.h"
#include "sql/sql_session.h"

namespace kz::sqldlg {

namespace {

using fields::item;
using fields::onClick;

enum ListTablesItem : int {
    kIdList = 200,
    kIdStatementGroup = 202,
    kIdStatement = 203,
    kIdDatabases = 204,
    kIdOwners = 205,
    kIdDatabasesLabel = 206,
    kIdOwnersLabel = 207,
    kIdCopy = 208,
    kIdPaste = 209,
    kIdWithoutMaster = 210,
};
// Item numbers are per template: 200 is the list in ListTables but the Configure button here. The
// two button ids also serve as results, and at 200 and 201 they stay clear of the 0 to 2 of
// TableListResult.
enum NoTablesItem : int { kIdConfigure = 200, kIdConnect = 201, kIdName = 202, kIdDatabase = 203, kIdDriver = 204 };
constexpr int kHelpTables = 1044;
constexpr int kHelpStatement = 1075;
constexpr int kHelpNoTables = 1079;
constexpr int kStatementLimit = 10240;

// An id the template lacks is skipped, so callers can hide a whole set of items without testing
// each one.
void show(QDialog* d, int id, bool on) {
    if (QWidget* w = ui::dialogItem(d, id)) w->setVisible(on);
}

// NoTables over the owner: Cancel, Configure... or Connect... (their ids).
int runNoTables(QWidget* owner, sql::SqlSession& session) {
    std::unique_ptr<QDialog> dialog = ui::loadDialogTemplate("NoTables", owner);
    if (!dialog) return kNoTablesCancel;
    QDialog* d = dialog.get();
    // The notice carries the program's window title, as its boxes do.
    const std::string title = ui::programTitle();
    d->setWindowTitle(title.empty() ? QApplication::applicationDisplayName() : ui::toQt(title));
    const std::string name = session.GetCurrentDataSource();
    std::string database;
    session.GetDatabaseName(database);
    item<QLabel>(d, kIdName)->setText(ui::toQt(name));
    item<QLabel>(d, kIdDatabase)->setText(ui::toQt(database));
    item<QLabel>(d, kIdDriver)->setText(ui::toQt(session.GetDataSourceDriver(name)));
    item<QLabel>(d, 205)->setPixmap(d->style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(32, 32));
    onClick(d, kIdConfigure, d, [d] { d->done(kIdConfigure); });
    onClick(d, kIdConnect, d, [d] { d->done(kIdConnect); });
    fields::connectCloseAndHelp(d, kHelpNoTables);
    d->adjustSize();
    if (owner) ui::centerOnFrame(d, owner);
    const int r = d->exec();
    // Any other way out, such as QDialog::Rejected (0), becomes kNoTablesCancel, so just three
    // answers leave here.
    return r == kIdConfigure || r == kIdConnect ? r : kNoTablesCancel;
}

// What the notice's choice leads to: list again (0) or end the table list
// with the button's id.
int handleNoTables(QWidget* owner, sql::SqlSession& session, const std::function<bool()>& connectOther) {
    const std::string name = session.GetCurrentDataSource();
    switch (runNoTables(owner, session)) {
    case kIdConfigure:
        if (session.ConfigureDataSource(name)) return 0;
        showMessage(kMsgError, messageText(kStrNoSetupLibrary, {std::string_view(name)}));
        return kIdConfigure;
    case kIdConnect:
        // Calling an empty std::function throws, hence the first test: without a connectOther the
        // list ends with kIdConnect.
        if (connectOther && connectOther()) return 0;
        return kIdConnect;
    default: return kNoTablesCancel;
    }
}

}  // namespace

int runTableList(QWidget* owner, sql::SqlSession& session, TableListMode mode, std::string& name,
                 bool allowWithoutMaster, bool* withoutMaster, const std::function<bool()>& connectOther) {
    if (withoutMaster) *withoutMaster = false;
    // The tables, or the notice's answer when there are none (a new
    // listing after the data source was configured or another connected).
    std::unique_ptr<TableList> listing;
    for (;;) {
        // Each round starts from a fresh TableList, so nothing gathered from the previous data
        // source is carried into the new listing.
        listing = std::make_unique<TableList>(session, name);
        const TableFill filled = listing->fill();
        if (filled == TableFill::Listed) break;
        if (filled == TableFill::Error) return kTablesCancelled;
        if (const int ended = handleNoTables(owner, session, connectOther); ended != 0) return ended;
    }
    TableList& tables = *listing;
    std::unique_ptr<QDialog> dialog = ui::loadDialogTemplate("ListTables", owner);
    if (!dialog) return kTablesCancelled;
    QDialog* d = dialog.get();
    const bool masterMode = mode == TableListMode::NewReportMaster || mode == TableListMode::Master;
    d->setWindowTitle(ui::toQt(messageText(masterMode ? kStrMasterTableCaption : kStrRelatedTableCaption)));
    for (int id : {kIdStatementGroup, kIdStatement, kIdCopy, kIdPaste, kIdDatabases, kIdDatabasesLabel})
        show(d, id, false);
    // Master mode shares the master caption but does not offer the check box. accept tests this
    // flag first, so the state of a hidden box does not count.
    const bool offerWithout = mode == TableListMode::NewReportMaster && allowWithoutMaster;
    show(d, kIdWithoutMaster, offerWithout);
    auto* list = item<QListWidget>(d, kIdList);
    auto* owners = item<QComboBox>(d, kIdOwners);
    auto* okButton = item<QPushButton>(d, fields::kIdOk);

    const auto showTables = [&] {
        // Clearing and refilling would emit currentRowChanged along the way. With the signals
        // blocked the handler does not run, so OK is set by hand from the final selection; a
        // preselected() below 0 disables it.
        const QSignalBlocker quiet(list);
        list->clear();
        for (const std::string& e : tables.entries()) list->addItem(ui::toQt(e));
        const int at = tables.preselected();
        if (at >= 0) list->setCurrentRow(at);
        okButton->setEnabled(at >= 0);
    };
    const auto showOwners = [&] {
        const QSignalBlocker quiet(owners);
        owners->clear();
        // Called before owners() and selectedOwner() are read; its answer also decides whether the
        // user may change the owner, as only 2 enables the box.
        const int kind = tables.fillOwners();
        for (const std::string& o : tables.owners()) owners->addItem(ui::toQt(o));
        owners->setCurrentIndex(tables.selectedOwner());
        owners->setEnabled(kind == 2);
        showTables();
    };
    showOwners();
    QObject::connect(list, &QListWidget::currentRowChanged, d, [okButton](int row) { okButton->setEnabled(row >= 0); });
    // activated fires for a user's choice only, so the setCurrentIndex in showOwners does not come
    // back here as a chooseOwner.
    QObject::connect(owners, &QComboBox::activated, d, [&](int index) {
        tables.chooseOwner(index);
        showTables();
        list->setFocus();
    });
    if (auto* box = item<QCheckBox>(d, kIdWithoutMaster))
        QObject::connect(box, &QCheckBox::toggled, d, [list, okButton](bool on) {
            list->setEnabled(!on);
            // With the box ticked no table is needed, so OK is on even at row -1; unticking it at
            // row -1 turns OK off again.
            okButton->setEnabled(on || list->currentRow() >= 0);
        });
    int result = kTablesCancelled;
    // Shared by OK and a double click. result changes only right before the dialog closes, so
    // closing it any other way returns kTablesCancelled. The locals captured by reference outlive
    // the dialog's run, because exec() returns before they go out of scope.
    const auto accept = [&] {
        if (offerWithout && item<QCheckBox>(d, kIdWithoutMaster)->isChecked()) {
            if (withoutMaster) *withoutMaster = true;
            result = kTableChosen;
            d->done(QDialog::Accepted);
            return;
        }
        std::string chosen;
        // The answer goes into a local first, so name keeps its old value while the dialog stays
        // open.
        if (!tables.choose(list->currentRow(), chosen)) {
            showOwners();  // the system tables are listed now
            return;
        }
        name = chosen;
        result = kTableChosen;
        d->done(QDialog::Accepted);
    };
    onClick(d, fields::kIdOk, d, accept);
    QObject::connect(list, &QListWidget::itemDoubleClicked, d, accept);
    fields::connectCloseAndHelp(d, kHelpTables);
    list->setFocus();
    d->adjustSize();
    if (owner) ui::centerOnFrame(d, owner);
    d->exec();
    return result;
}

int runStatementEditor(QWidget* owner, std::string& statement) {
    std::unique_ptr<QDialog> dialog = ui::loadDialogTemplate("ListTables", owner);
    if (!dialog) return kTablesCancelled;
    QDialog* d = dialog.get();
    for (int id : {kIdList, kIdOwners, kIdOwnersLabel, kIdDatabases, kIdDatabasesLabel, kIdWithoutMaster})
        show(d, id, false);
    auto* edit = item<QPlainTextEdit>(d, kIdStatement);
    edit->setPlainText(ui::toQt(statement));
    // copy() takes just the selection, so the whole text is selected first.
    onClick(d, kIdCopy, d, [edit] {
        edit->selectAll();
        edit->copy();
    });
    onClick(d, kIdPaste, d, [edit] { edit->paste(); });
    int result = kTablesCancelled;
    onClick(d, fields::kIdOk, d, [&] {
        // The cut counts bytes of the converted string: of 10300 the first 10240 stay. The test
        // below compares unsigned values, since a byte such as 0xE4 would be negative as a signed
        // char and pass for a blank. An empty text is refused too, because all_of is true for an
        // empty range.
        std::string text = ui::fromQt(edit->toPlainText()).substr(0, kStatementLimit);
        // Nothing but blanks and control characters is no statement.
        if (std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x21; })) {
            showMessage(kMsgError, messageText(kStrEmptyStatement));
            edit->setFocus();
            return;
        }
        statement = text;
        result = kTableChosen;
        d->done(QDialog::Accepted);
    });
    fields::connectCloseAndHelp(d, kHelpStatement);
    edit->setFocus();
    d->adjustSize();
    if (owner) ui::centerOnFrame(d, owner);
    d->exec();
    return result;
}

}  // namespace kz::sqldlg
