/*
 * Runs the two modal data-source dialogs and puts their decisions into effect on the SQL session.
 * The list of unconnected data sources connects its choice at once and reports how that went. The
 * dialog of connected ones keeps its state in a ConnectedList: a button handler changes the model,
 * then show copies the model to the controls. Its Add button opens the first dialog on top of it
 * and passes the connected name to the model.
 */
#include "dialogs/sql/data_source_dialogs.h"

#include <QDialog>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <algorithm>
#include <memory>

#include "dialogs/fields/dialog_items.h"
#include "dialogs/sql/sql_dialog_strings.h"
#include "platform/dialogs/message_sink.h"
#include "platform/strings/message_text.h"
#include "platform/ui/template_dialog.h"
#include "platform/ui/text.h"
#include "platform/ui/window_services.h"
#include "sql/sql_session.h"

namespace kz::sqldlg {

namespace {

using fields::item;
using fields::onClick;

constexpr int kIdList = 200;
// Two names share 201 because each belongs to a different template: Configure in DSlist, Add in
// CurConnect.
constexpr int kIdConfigure = 201;
constexpr int kIdAdd = 201;
constexpr int kIdDisconnect = 202;
constexpr int kHelpDataSourceList = 1083;
constexpr int kHelpConnected = 1074;

// A selected index outside the list, such as -1, sets no current row.
void fillList(QListWidget* list, const std::vector<std::string>& names, int selected) {
    list->clear();
    for (const std::string& n : names) list->addItem(ui::toQt(n));
    if (selected >= 0 && selected < list->count()) list->setCurrentRow(selected);
}

std::string selectedText(QListWidget* list) {
    const QListWidgetItem* row = list->currentItem();
    return row ? ui::fromQt(row->text()) : std::string();
}

// The mark is taken off every push button first, so two buttons never compete for the Enter key.
void makeDefault(QDialog* d, int id) {
    for (QPushButton* b : d->findChildren<QPushButton*>()) b->setDefault(false);
    if (auto* b = item<QPushButton>(d, id)) {
        b->setDefault(true);
        b->setFocus();
    }
}

}  // namespace

// Returns the full path of the first program found on the search path; the Q5 name is tried before
// the Q4 one.
std::string odbcAdministratorProgram() {
    for (const char* name : {"ODBCManageDataSourcesQ5", "ODBCManageDataSourcesQ4"}) {
        const QString found = QStandardPaths::findExecutable(QString::fromLatin1(name));
        if (!found.isEmpty()) return ui::fromQt(found);
    }
    return {};
}

DataSourceListResult runDataSourceList(QWidget* owner, sql::SqlSession& session, bool connectOnChoice,
                                       std::string* chosen, int* count) {
    // Cleared before anything can fail, so a name found here afterwards means a connection was
    // made.
    if (chosen) chosen->clear();
    int available = 0;
    std::vector<std::string> names = dataSourceListEntries(session, &available);
    if (count) *count = available;
    // One data source to offer and a caller that connects on the choice:
    // the choice is made without asking.
    if (names.size() == 1 && connectOnChoice) {
        // What counts is the number offered, not the number known: with three data sources on the
        // machine and two already connected, the third is connected here, and count still says 3.
        const DataSourceListResult r = connectChosenDataSource(session, names.front(), true);
        if (r == DataSourceListResult::Connected && chosen) *chosen = names.front();
        return r;
    }
    std::unique_ptr<QDialog> dialog = ui::loadDialogTemplate("DSlist", owner);
    if (!dialog) return DataSourceListResult::Cancelled;
    QDialog* d = dialog.get();
    auto* list = item<QListWidget>(d, kIdList);
    fillList(list, names, 0);
    const std::string administrator = odbcAdministratorProgram();
    item<QWidget>(d, kIdConfigure)->setEnabled(!administrator.empty());

    // Stays so unless connect runs, which covers Cancel and closing the window.
    DataSourceListResult result = DataSourceListResult::Cancelled;
    // The dialog closes whether or not the connection succeeds; the caller learns of a failure
    // from the result. With no row selected the name is empty, which also counts as Failed.
    const auto connect = [&] {
        const std::string name = selectedText(list);
        result = connectChosenDataSource(session, name, connectOnChoice);
        if (result == DataSourceListResult::Connected && chosen) *chosen = name;
        d->done(QDialog::Accepted);
    };
    onClick(d, fields::kIdOk, d, connect);
    QObject::connect(list, &QListWidget::itemDoubleClicked, d, connect);
    onClick(d, kIdConfigure, d, [&] {
        makeDefault(d, fields::kIdOk);
        const std::string before = selectedText(list);
        // Waits until the administrator has ended, so the list read next includes what was changed
        // there.
        QProcess::execute(ui::toQt(administrator), {});
        // A data source just made in the administrator is the one chosen.
        std::vector<std::string> now = dataSourceListEntries(session, &available);
        // Before: A and C, with C selected. If B is new, B is selected at row 1; with nothing new
        // C stays selected, and if C was removed row 0 is taken.
        std::string wanted = before;
        for (const std::string& n : now)
            if (std::find(names.begin(), names.end(), n) == names.end()) {
                wanted = n;
                break;
            }
        // The new list becomes the basis for comparison when Configure is used again.
        names = std::move(now);
        if (count) *count = available;
        const auto at = std::find(names.begin(), names.end(), wanted);
        fillList(list, names, at == names.end() ? 0 : static_cast<int>(at - names.begin()));
    });
    fields::connectCloseAndHelp(d, kHelpDataSourceList);
    d->adjustSize();
    if (owner) ui::centerOnFrame(d, owner);
    d->exec();
    return result;
}

bool runConnectedDataSources(QWidget* owner, sql::SqlSession& session, bool selectFlag,
                             const std::set<std::string>& inUse) {
    std::unique_ptr<QDialog> dialog = ui::loadDialogTemplate("CurConnect", owner);
    if (!dialog) return false;
    QDialog* d = dialog.get();
    auto* list = item<QListWidget>(d, kIdList);
    int available = 0;
    // Called only for the total; the returned names are not needed here.
    dataSourceListEntries(session, &available);
    ConnectedList model(session, selectFlag, available, inUse);
    item<QPushButton>(d, fields::kIdOk)
        ->setText(ui::toQt(messageText(selectFlag ? kStrSelectButton : kStrCloseButton)));

    const auto show = [&] {
        const ConnectedListState& s = model.state();
        // Clearing and filling the list moves its current row. Without the blocker those moves
        // would reach the handler below and change the model's selection halfway through.
        const QSignalBlocker quiet(list);
        fillList(list, s.names, s.selected);
        item<QWidget>(d, kIdDisconnect)->setEnabled(s.disconnectEnabled);
        item<QWidget>(d, kIdAdd)->setEnabled(s.addEnabled);
        item<QWidget>(d, fields::kIdOk)->setEnabled(s.selectEnabled);
    };
    show();
    // Read once on opening. Later changes do not work it out again; after a successful Add, OK is
    // made the default instead.
    if (model.state().addIsDefault) {
        makeDefault(d, kIdAdd);
    } else {
        list->setFocus();
        if (session.current()) makeDefault(d, fields::kIdOk);
    }
    QObject::connect(list, &QListWidget::currentRowChanged, d, [&](int row) {
        model.select(row);
        item<QWidget>(d, kIdDisconnect)->setEnabled(model.state().disconnectEnabled);
    });
    bool accepted = false;
    const auto accept = [&] {
        model.accept();
        accepted = true;
        d->done(QDialog::Accepted);
    };
    onClick(d, fields::kIdOk, d, accept);
    // A double click accepts only when there is something to select; with a Close button it does
    // nothing.
    QObject::connect(list, &QListWidget::itemDoubleClicked, d, [&] {
        if (selectFlag) accept();
    });
    onClick(d, kIdAdd, d, [&] {
        std::string name;
        // Passing false makes the list appear even for a single data source and leaves the current
        // data source as it was.
        if (runDataSourceList(d, session, false, &name) != DataSourceListResult::Connected) return;
        model.added(name);
        show();
        makeDefault(d, fields::kIdOk);
    });
    onClick(d, kIdDisconnect, d, [&] {
        if (!model.disconnectSelected()) return;
        show();
    });
    fields::connectCloseAndHelp(d, kHelpConnected);
    d->adjustSize();
    if (owner) ui::centerOnFrame(d, owner);
    d->exec();
    // True only if accept ran, whatever was added or disconnected before a Cancel.
    return accepted;
}

}  // namespace kz::sqldlg
