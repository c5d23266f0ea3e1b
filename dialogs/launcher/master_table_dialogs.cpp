// The Master Table Information dialogs' widgets.
#include "dialogs/launcher/master_table_dialogs.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <memory>

#include "dialogs/launcher/destination.h"
#include "dialogs/launcher/launcher_form.h"
#include "dialogs/launcher/store_on_ok.h"
#include "dialogs/launcher/master_table_model.h"
#include "platform/dialogs/file_dialog.h"

namespace kz::launcher {
namespace {

// Runs the two modal dialogs that edit the master table of the set's current item, one for table
// and index files, the other for a table of a data source. Each fills its boxes from the item,
// shows the saved report's values beside them for reference, and changes the item only from OK.
// The file dialog's starting points and the storing rules come from the master table model, while
// choices made along the way live in the boxes and in small shared values that the click handlers
// keep between clicks.
constexpr char kIndexTypeLetters[] = {'N', 'C', 'D'};

// Asks for an existing file; the result is empty when no path came back, and the callers then
// leave their box as it is. The filterIndex picks the filter entry shown first.
std::optional<std::string> askFile(const std::string& title, const std::string& filter, const std::string& extension,
                                   const std::string& folder, const std::string& name, int filterIndex = 0) {
    FileDialogRequest request;
    request.filterIndex = filterIndex;
    request.mode = FileDialogRequest::Mode::Open;
    request.title = title;
    request.filter = filter;
    request.defaultExtension = extension;
    request.initialDirectory = folder;
    request.initialName = name;
    return fileDialogs().ask(request).path;
}

}  // namespace

bool runMasterInfoDialog(QWidget* owner, ReportSet& set, const SavedReportSettings& saved,
                         const LauncherSettings& settings) {
    ReportItem* item = set.current();
    // Without a current item there is nothing to edit, so no form is loaded and the caller sees
    // the same false as after Cancel.
    if (item == nullptr) return false;
    std::unique_ptr<QDialog> form = loadLauncherForm("frmMasterInfo", owner);
    if (!form) return false;
    QDialog* d = form.get();
    auto* table = control<QLineEdit>(d, "txtMasterTable");
    auto* index = control<QLineEdit>(d, "txtMasterIndex");
    auto* tag = control<QLineEdit>(d, "txtMasterIndexTag");
    QRadioButton* types[3];
    // Button i stands for kIndexTypeLetters[i], so the numbering of the optIndexType_ controls
    // must follow that array.
    for (int i = 0; i < 3; ++i) types[i] = control<QRadioButton>(d, ("optIndexType_" + std::to_string(i)).c_str());
    control<QPlainTextEdit>(d, "txtSavedMasterInfo")->setPlainText(qt(savedMasterInfoText(saved)));
    table->setText(qt(trimmedText(item->RI_MASTER)));
    index->setText(qt(trimmedText(item->MasterIndex)));
    tag->setText(qt(trimmedText(item->MasterIndexTag)));
    // The chosen key type, 0 for none. It is shared because the handlers capture by value, and
    // each must see what another one wrote.
    auto typeLetter = std::make_shared<char>(0);
    for (int i = 0; i < 3; ++i) {
        // setChecked does not emit clicked, so the letter is set by hand along with the button. An
        // item with another type leaves all three buttons off and the letter at 0.
        if (item->MasterIndexType == kIndexTypeLetters[i]) {
            types[i]->setChecked(true);
            *typeLetter = kIndexTypeLetters[i];
        }
        QObject::connect(types[i], &QRadioButton::clicked, d, [=] { *typeLetter = kIndexTypeLetters[i]; });
    }
    // The file name the index chooser last started with, kept across clicks. Once "a.cdx" has been
    // offered and the index box is emptied, the next click offers "a.cdx" again, in the folder
    // masterIndexStart falls back to.
    auto indexStartName = std::make_shared<std::string>();
    QObject::connect(control<QPushButton>(d, "cmdSelectMaster"), &QPushButton::clicked, d, [=, &saved, &settings] {
        const FileDialogStart start = masterTableStart(std8(table->text()), saved, settings.DataPath);
        if (const auto chosen = askFile("Master Table", "DBF files (*.dbf)|*.dbf|All files (*.*)|*.*|", "DBF",
                                        start.folder, start.name))
            table->setText(qt(*chosen));
    });
    QObject::connect(control<QPushButton>(d, "cmdSelectMIndex"), &QPushButton::clicked, d, [=, &saved, &settings] {
        // The start folder is needed twice: to open the dialog, and afterwards to decide whether
        // the chosen file is written as a bare name or with its path.
        const FileDialogStart start =
            masterIndexStart(std8(index->text()), std8(table->text()), saved, settings.DataPath, *indexStartName);
        *indexStartName = start.name;
        // The list starts on the default index type's entry, whatever
        // kind of index the item holds now.
        if (const auto chosen = askFile("Master Table Index", kMasterIndexFilter, trimmedText(settings.IndexType),
                                        start.folder, start.name, settings.IndexTypeCode))
            index->setText(qt(chosenIndexText(*chosen, start.folder)));
    });
    QObject::connect(control<QPushButton>(d, "cmdClearMaster"), &QPushButton::clicked, d, [=] {
        table->clear();
        index->clear();
        tag->clear();
        for (QRadioButton* b : types) {
            // Qt does not let the checked button of an exclusive group be switched off, so
            // exclusiveness is lifted for the moment and then restored.
            b->setAutoExclusive(false);
            b->setChecked(false);
            b->setAutoExclusive(true);
        }
        *typeLetter = 0;
    });
    QObject::connect(control<QPushButton>(d, "cmdOK"), &QPushButton::clicked, d, [=, &set] {
        // The boxes go into the work item that storeOnOk passes in, not straight into the current
        // one. storeMasterInfo answers with a message when an index or tag has no key type, and
        // with nothing when it has stored.
        storeOnOk(d, set, *item, kMsgWarning, [&](ReportItem& work) {
            return storeMasterInfo(work, std8(table->text()), std8(index->text()), std8(tag->text()), *typeLetter);
        });
    });
    QObject::connect(control<QPushButton>(d, "cmdCancel"), &QPushButton::clicked, d, &QDialog::reject);
    return d->exec() == QDialog::Accepted;
}

// The SQL counterpart has only a table name to edit, so it needs no key type and no check on OK.
bool runMasterInfoSqlDialog(QWidget* owner, ReportSet& set, const SavedReportSettings& saved,
                            ItemReportAccess& access) {
    ReportItem* item = set.current();
    if (item == nullptr) return false;
    std::unique_ptr<QDialog> form = loadLauncherForm("frmMasterInfoSQL", owner);
    if (!form) return false;
    QDialog* d = form.get();
    auto* table = control<QLineEdit>(d, "txtMasterTable");
    control<QLineEdit>(d, "txtSavedMasterInfo")->setText(qt(shortenPath(saved.MasterTable, 50)));
    table->setText(qt(trimmedText(item->RI_MASTER)));
    QObject::connect(control<QPushButton>(d, "cmdSelectMaster"), &QPushButton::clicked, d, [=, &saved, &access] {
        // The data source is worked out at each click, the item's own before the saved report's; a
        // cancelled chooser leaves the box unchanged.
        takeChosen(table, access.chooseTable(*item, masterDataSource(*item, saved), item->DataBaseName));
    });
    QObject::connect(control<QPushButton>(d, "cmdClearMaster"), &QPushButton::clicked, d, [=] { table->clear(); });
    QObject::connect(control<QPushButton>(d, "cmdOK"), &QPushButton::clicked, d, [=, &set] {
        // An empty box is stored as well, which is how Clear followed by OK removes the item's
        // master table. The set is marked changed even when the text is the same.
        item->RI_MASTER = std8(table->text());
        set.Changed = true;
        d->accept();
    });
    QObject::connect(control<QPushButton>(d, "cmdCancel"), &QPushButton::clicked, d, &QDialog::reject);
    return d->exec() == QDialog::Accepted;
}

}  // namespace kz::launcher
