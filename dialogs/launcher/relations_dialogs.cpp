// The Relations and Joins dialogs' widgets and their edit dialogs.
#include "dialogs/launcher/relations_dialogs.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <memory>

#include "dialogs/launcher/destination.h"
#include "dialogs/launcher/launcher_form.h"
#include "dialogs/launcher/master_table_model.h"
#include "dialogs/launcher/relations_model.h"
#include "platform/dialogs/file_dialog.h"

namespace kz::launcher {
namespace {

// The lists stand side by side: one selection and one top row for all.
void coordinate(QDialog* d, const std::vector<QListWidget*>& lists, const std::function<void(int)>& selected) {
    // The lists are captured by value because these handlers outlive the call. Setting another
    // list's row fires that list's own handler, and the nesting ends once every row is equal. A
    // click in the first of three lists therefore runs the callback three times with the same row,
    // so the callback must bear being repeated.
    for (QListWidget* list : lists) {
        QObject::connect(list, &QListWidget::currentRowChanged, d, [lists, selected](int row) {
            for (QListWidget* other : lists)
                if (other->currentRow() != row) other->setCurrentRow(row);
            // The row is -1 while a list has no current item, and the callbacks use the row as an
            // index.
            if (row >= 0) selected(row);
        });
        // A scroll bar set to the value it already has emits nothing, which ends the round between
        // the lists.
        QObject::connect(list->verticalScrollBar(), &QScrollBar::valueChanged, d, [lists](int top) {
            for (QListWidget* other : lists) other->verticalScrollBar()->setValue(top);
        });
    }
}

// The result is empty when the dialog gives back no path; the callers then leave their box as it
// was.
std::optional<std::string> askOpen(const std::string& title, const std::string& filter, const std::string& extension,
                                   const std::string& folder, const std::string& name) {
    FileDialogRequest request;
    request.title = title;
    request.filter = filter;
    request.defaultExtension = extension;
    request.initialDirectory = folder;
    request.initialName = name;
    return fileDialogs().ask(request).path;
}

// Shows one row of the working list: a row without an override gets blank cells, which also wipes
// the text of an override just removed. The row must already exist in both lists, since item()
// gives null for a missing one.
void showRelationRow(QDialog* d, const OverrideList<RelationEntry>& list, int row) {
    const RelationEntry* entry = list.overrideOf(static_cast<std::size_t>(row));
    control<QListWidget>(d, "lstRelationFiles")->item(row)->setText(entry ? qt(relationFileCell(*entry)) : QString());
    control<QListWidget>(d, "lstRelationIndexes")
        ->item(row)
        ->setText(entry ? qt(relationIndexCell(*entry)) : QString());
}

// frmRelationEdit: true after OK.
bool editRelation(QWidget* owner, OverrideList<RelationEntry>& list, int row, const SavedReportSettings& saved,
                  const LauncherSettings& settings) {
    // Edits one row of the caller's working list, never the report item itself. A form that cannot
    // be loaded counts as cancelled, so the caller refreshes nothing and leaves its Cancel button
    // enabled.
    std::unique_ptr<QDialog> form = loadLauncherForm("frmRelationEdit", owner);
    if (!form) return false;
    QDialog* d = form.get();
    const auto r = static_cast<std::size_t>(row);
    auto* table = control<QLineEdit>(d, "txtRelationTable");
    auto* index = control<QLineEdit>(d, "txtRelationIndex");
    auto* tag = control<QLineEdit>(d, "txtRelationTag");
    control<QLabel>(d, "lblAlias")->setText(qt(list.aliases[r]));
    // Only an existing override fills the boxes; the values saved in the report are not copied
    // into them, so that OK on an untouched row does not turn them into an override.
    if (const RelationEntry* entry = list.overrideOf(r)) {
        table->setText(qt(trimmedText(entry->RelatedFile)));
        index->setText(qt(trimmedText(entry->RelatedIndex)));
        tag->setText(qt(trimmedText(entry->Tag)));
    }
    // The row number also indexes the saved relations. A row beyond them gets an empty entry,
    // whose blank file name lets relationTableStart move on to its next choice.
    const RelationEntry savedEntry = r < saved.Relations.size() ? saved.Relations[r] : RelationEntry{};
    // saved and settings are captured by reference, which holds because exec() below keeps this
    // function running for as long as the button can be clicked.
    QObject::connect(
        control<QPushButton>(d, "cmdSelectRelationTable"), &QPushButton::clicked, d, [=, &saved, &settings] {
            // The box is read at the click, so the file dialog starts from what is typed now, not
            // from what the form opened with.
            const RelationFileStart start =
                relationTableStart(std8(table->text()), savedEntry, saved.MasterTable, settings.DataPath);
            if (const auto chosen = askOpen("Related Table", "DBF files (*.dbf)|*.dbf|All files (*.*)|*.*|", "",
                                            start.folder, start.name))
                table->setText(qt(*chosen));
        });
    QObject::connect(
        control<QPushButton>(d, "cmdSelectRelationIndex"), &QPushButton::clicked, d, [=, &saved, &settings] {
            // The table box takes part here too: without a usable index the dialog starts in the
            // folder of the table just chosen.
            const RelationFileStart start =
                relationIndexStart(std8(index->text()), std8(table->text()), saved.MasterTable, settings.DataPath);
            if (const auto chosen = askOpen("Related Index", kMasterIndexFilter, trimmedText(settings.IndexType),
                                            start.folder, start.name))
                index->setText(qt(*chosen));
        });
    // Clears the table and index but not the tag. The tag does not count on OK, so clearing and
    // confirming removes the override.
    QObject::connect(control<QPushButton>(d, "cmdClearMaster"), &QPushButton::clicked, d, [=] {
        table->clear();
        index->clear();
    });
    QObject::connect(control<QPushButton>(d, "cmdOK"), &QPushButton::clicked, d, [=, &list] {
        const std::string file = std8(table->text()), indexFile = std8(index->text());
        // Either name alone is enough for an override: an index with a blank table box is still
        // stored, while a tag by itself is not.
        if (!file.empty() || !indexFile.empty()) {
            // The alias field of the entry is left blank, as the row passed along tells which
            // alias is meant. A false result means the list did not take the entry.
            if (!list.set(r, RelationEntry{{}, file, indexFile, std8(tag->text())}))
                launcherBox(kMsgWarning, kOverrideLimitMessage, kLauncherCaption);
        } else {
            list.remove(r);
        }
        d->accept();
    });
    QObject::connect(control<QPushButton>(d, "cmdCancel"), &QPushButton::clicked, d, &QDialog::reject);
    return d->exec() == QDialog::Accepted;
}

// frmJoinEdit: true after OK.
bool editJoin(QWidget* owner, OverrideList<JoinEntry>& list, int row, ReportItem& item, ItemReportAccess& access) {
    // The join counterpart of editRelation: one table name is the whole override, and a blank box
    // on OK removes it. The item is needed only to ask for data sources and tables; the result
    // goes into the working list.
    std::unique_ptr<QDialog> form = loadLauncherForm("frmJoinEdit", owner);
    if (!form) return false;
    QDialog* d = form.get();
    const auto r = static_cast<std::size_t>(row);
    auto* table = control<QLineEdit>(d, "txtJoinTable");
    control<QLabel>(d, "lblAlias")->setText(qt(list.aliases[r]));
    if (const JoinEntry* entry = list.overrideOf(r)) table->setText(qt(trimmedText(entry->RelatedTable)));
    // item and access are captured by reference and stay valid because the dialog is modal within
    // this call.
    QObject::connect(control<QPushButton>(d, "cmdSelectJoinTable"), &QPushButton::clicked, d, [=, &item, &access] {
        // An item without a data source lets the user choose one for the
        // table list; the choice is not kept in the item.
        const std::string dataSource =
            trimmedText(item.DataSource).empty() ? access.chooseDataSource(item).text : item.DataSource;
        takeChosen(table, access.chooseTable(item, dataSource, item.DataBaseName));
    });
    QObject::connect(control<QPushButton>(d, "cmdClearMaster"), &QPushButton::clicked, d, [=] { table->clear(); });
    QObject::connect(control<QPushButton>(d, "cmdOK"), &QPushButton::clicked, d, [=, &list] {
        const std::string name = std8(table->text());
        if (!name.empty()) {
            if (!list.set(r, JoinEntry{{}, name})) launcherBox(kMsgWarning, kOverrideLimitMessage, kLauncherCaption);
        } else {
            list.remove(r);
        }
        d->accept();
    });
    QObject::connect(control<QPushButton>(d, "cmdCancel"), &QPushButton::clicked, d, &QDialog::reject);
    return d->exec() == QDialog::Accepted;
}

}  // namespace

// Works on a copy of the item's overrides: rows are filled from it, editRelation changes it, and
// only OK writes it back to the item. Returns false without showing anything when the set has no
// current item or the form does not load.
bool runRelationsDialog(QWidget* owner, ReportSet& set, const SavedReportSettings& saved,
                        const LauncherSettings& settings) {
    ReportItem* item = set.current();
    if (item == nullptr) return false;
    std::unique_ptr<QDialog> form = loadLauncherForm("frmRelations", owner);
    if (!form) return false;
    QDialog* d = form.get();
    auto* aliases = control<QListWidget>(d, "lstRelationAliases");
    auto* files = control<QListWidget>(d, "lstRelationFiles");
    auto* indexes = control<QListWidget>(d, "lstRelationIndexes");
    auto* edit = control<QPushButton>(d, "cmdEdit");
    auto* cancel = control<QPushButton>(d, "cmdCancel");
    aliases->setStyleSheet(QStringLiteral("QListWidget { background: palette(window); }"));
    // The saved aliases decide which rows the dialog has; loadOverrides matches the item's own
    // overrides against them.
    std::vector<std::string> savedAliases;
    for (const RelationEntry& s : saved.Relations) savedAliases.push_back(s.Alias);
    // Shared, because the handlers below capture by copy and must all see the same working list; a
    // plain object would give each handler its own.
    auto list = std::make_shared<OverrideList<RelationEntry>>(loadOverrides(item->Relations, savedAliases));
    // All three lists get one item per alias, so that a row number means the same alias in each of
    // them and in the working list.
    for (const std::string& alias : list->aliases) {
        aliases->addItem(qt(alias));
        files->addItem(QString());
        indexes->addItem(QString());
    }
    // Runs after all the items exist, as showRelationRow writes into items already in the lists.
    for (int row = 0; row < aliases->count(); ++row) showRelationRow(d, *list, row);
    for (const std::string& alias : list->dropped)
        launcherBox(kMsgWarning, droppedRelationWarning(alias), kLauncherCaption);
    // Stays disabled until the selection callback below reports a row, so that the button has
    // something to edit.
    edit->setEnabled(false);
    // coordinate calls this once per list for a single change of row; setting the same state and
    // text again changes nothing.
    coordinate(d, {aliases, files, indexes}, [=, &saved](int row) {
        edit->setEnabled(true);
        const auto r = static_cast<std::size_t>(row);
        if (r < saved.Relations.size())
            control<QLineEdit>(d, "txtSelectedRelation")->setText(qt(savedRelationLine(saved.Relations[r])));
    });
    const auto openEdit = [=, &saved, &settings] {
        const int row = aliases->currentRow();
        // A double click can arrive through any of the lists, so the row is taken from the alias
        // list, which coordinate keeps in step with the others.
        if (row < 0) return;
        if (editRelation(d, *list, row, saved, settings)) {
            // All rows are rebuilt from the working list, whether the edit set an override or
            // removed one.
            for (int r = 0; r < aliases->count(); ++r) showRelationRow(d, *list, r);
            // A confirmed edit can no longer be cancelled here.
            cancel->setEnabled(false);
        }
    };
    QObject::connect(edit, &QPushButton::clicked, d, openEdit);
    for (QListWidget* l : {aliases, files, indexes}) QObject::connect(l, &QListWidget::itemDoubleClicked, d, openEdit);
    // Until here the item is untouched. The set is marked as changed on every OK, even when no row
    // was edited.
    QObject::connect(control<QPushButton>(d, "cmdOK"), &QPushButton::clicked, d, [=, &set] {
        list->storeInto(item->Relations);
        set.Changed = true;
        d->accept();
    });
    QObject::connect(cancel, &QPushButton::clicked, d, &QDialog::reject);
    return d->exec() == QDialog::Accepted;
}

// Same course as runRelationsDialog, with the related table as the only value column: load a
// working list, let editJoin change it, store it on OK.
bool runJoinsDialog(QWidget* owner, ReportSet& set, const SavedReportSettings& saved, ItemReportAccess& access) {
    ReportItem* item = set.current();
    if (item == nullptr) return false;
    std::unique_ptr<QDialog> form = loadLauncherForm("frmJoins", owner);
    if (!form) return false;
    QDialog* d = form.get();
    auto* aliases = control<QListWidget>(d, "lstJoinAliases");
    auto* tables = control<QListWidget>(d, "lstJoinFiles");
    auto* edit = control<QPushButton>(d, "cmdEdit");
    auto* cancel = control<QPushButton>(d, "cmdCancel");
    aliases->setStyleSheet(QStringLiteral("QListWidget { background: palette(window); }"));
    std::vector<std::string> savedAliases;
    for (const JoinEntry& s : saved.Joins) savedAliases.push_back(s.Alias);
    auto list = std::make_shared<OverrideList<JoinEntry>>(loadOverrides(item->Joins, savedAliases));
    // Reads the shared working list at each call, so it serves both the first display and the
    // refresh after an edit. The table name is shown as stored, not cut to a file name as the
    // relation cells are.
    const auto showRows = [=] {
        for (int row = 0; row < aliases->count(); ++row) {
            const JoinEntry* entry = list->overrideOf(static_cast<std::size_t>(row));
            tables->item(row)->setText(entry ? qt(entry->RelatedTable) : QString());
        }
    };
    for (const std::string& alias : list->aliases) {
        aliases->addItem(qt(alias));
        tables->addItem(QString());
    }
    // Must follow the loop above: the function counts the alias rows and writes into the table
    // item of each.
    showRows();
    for (const std::string& alias : list->dropped)
        launcherBox(kMsgWarning, droppedJoinWarning(alias), kLauncherCaption);
    edit->setEnabled(false);
    coordinate(d, {aliases, tables}, [=, &saved](int row) {
        edit->setEnabled(true);
        const auto r = static_cast<std::size_t>(row);
        if (r < saved.Joins.size())
            control<QLineEdit>(d, "txtSelectedJoin")->setText(qt(savedJoinLine(saved.Joins[r])));
    });
    const auto openEdit = [=, &access] {
        const int row = aliases->currentRow();
        if (row < 0) return;
        // The item is handed on for choosing a data source and table; its joins change only in the
        // OK handler below.
        if (editJoin(d, *list, row, *item, access)) {
            showRows();
            // A confirmed join edit locks Cancel just as a confirmed relation edit does.
            cancel->setEnabled(false);
        }
    };
    QObject::connect(edit, &QPushButton::clicked, d, openEdit);
    for (QListWidget* l : {aliases, tables}) QObject::connect(l, &QListWidget::itemDoubleClicked, d, openEdit);
    QObject::connect(control<QPushButton>(d, "cmdOK"), &QPushButton::clicked, d, [=, &set] {
        list->storeInto(item->Joins);
        set.Changed = true;
        d->accept();
    });
    QObject::connect(cancel, &QPushButton::clicked, d, &QDialog::reject);
    return d->exec() == QDialog::Accepted;
}

}  // namespace kz::launcher
