// The session's report list: showing an item, adding, deleting, moving,
// duplicating and describing items, the Copy menu and the item dialogs.
#include "launcher/launcher_session.h"

#include "launcher/launcher_text.h"
#include "platform/codepage/codepage.h"
#include "platform/dialogs/file_dialog.h"
#include "platform/dialogs/message_sink.h"
#include "platform/dialogs/wait_cursor.h"

namespace kz::launcher {

namespace {

constexpr std::size_t kDescriptionMax = 40;

// Scope guard: the destructor puts the cursor back on each way out of the function, the early
// return in FillBoxes included. Copying is barred, as a copy would switch the cursor off twice.
struct WaitCursor {
    WaitCursor() { setWaitCursor(true); }
    ~WaitCursor() { setWaitCursor(false); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

}  // namespace

// An index out of range becomes -1, which means no selection. CurrentItem is set before FillBoxes
// runs, because FillBoxes reads set.current() when it gives a blank item its defaults.
void LauncherSession::selectItem(int index) {
    if (index < 0 || index >= set.ItemCount()) index = -1;
    set.CurrentItem = index;
    view_->selectRow(index);
    FillBoxes(index);
}

// Opens the item's report through the runner to load its saved settings, shows the item and then
// ends the report. A failure to open or read is told in a message but does not stop the item from
// being shown.
void LauncherSession::FillBoxes(int index) {
    WaitCursor wait;
    ReportItem* item = index >= 0 && index < set.ItemCount() ? &set.Items[static_cast<std::size_t>(index)] : nullptr;
    if (!item || item->isBlank()) {
        // BlankRecord: the defaults of a new item, the boxes cleared.
        if (ReportItem* current = set.current()) applyShownDefaults(*current, settings_.DefaultDataSource);
        view_->showItem(nullptr);
        view_->enableControls();
        return;
    }
    const std::string type = item->ReportType;
    runner_.ResetKZError(type);
    std::string dataSource;
    const std::int32_t h = runner_.CallChooseReport(item->RI_LIBRARY, item->RI_REPORT, dataSource, "", "", type);
    if (h != 0) {
        // Cleared first, so that nothing of the report shown before stays in fields the settings
        // call leaves alone.
        savedSettings = SavedReportSettings{};
        const bool xbase = item->isXbase();
        const std::string errors =
            xbase ? GetReportSettings(runner_, h, savedSettings) : GetReportSettingsSQL(runner_, h, savedSettings);
        if (!errors.empty())
            launcherMessage(kMsgWarning, std::string("Errors encountered in ") +
                                             (xbase ? "GetReportSettings" : "GetReportSettingsSQL") + "\r" + errors);
    } else if (runner_.ReadApiError(0, type)) {
        launcherMessage(kMsgWarning, runner_.LastErrorText);
    }
    view_->showItem(item);
    view_->enableControls();
    runner_.CallEndReport(h, type);
}

// Shared ending of the list edits: the rows are rebuilt first, as selectItem marks a row in the
// new list. current is the index after the edit, not before it.
void LauncherSession::afterEdit(int current) {
    view_->fillReportList(set);
    selectItem(current);
    set.Changed = true;
    view_->enableControls();
}

// Adds the item first and asks for the file afterwards, so the new row is in the list while the
// dialog is open. The item stays if the chosen report opened and has a name; on cancel, a wrong
// file type or a failed open it is taken out, and the old selection and Changed flag return.
void LauncherSession::AddReportItem() {
    const bool wasChanged = set.Changed;
    const int previous = set.CurrentItem;
    const int index = newItem(set);
    view_->fillReportList(set);
    selectItem(index);
    set.Changed = true;

    FileDialogRequest request;
    request.mode = FileDialogRequest::Mode::Open;
    request.title = "Select report or library";
    request.initialDirectory = settings_.LibraryPath;
    request.helpContext = 330;
    request.filter =
        "Report Files (*.KZD,*.KQD,*.QV5,*.QV6,*.QV1,*.QV3)|*.KZD;*.KQD;*.QV5;*.QV6;*.QV1;*.QV3"
        "|Xbase Report Files (*.KZD,*.QV5,*.QV1)|*.KZD;*.QV5;*.QV1|SQL Report Files (*.KQD,*.QV6,*.QV3)|"
        "*.KQD;*.QV6;*.QV3|All files (*.*)|*.*|";
    const FileDialogAnswer answer = fileDialogs().ask(request);
    ReportItem& item = set.Items[static_cast<std::size_t>(index)];
    if (answer.path) {
        const std::string ext = codepage::upper(SplitPath(*answer.path).extension);
        std::string library, report, type;
        // The extension settles two separate things: whether the path is a library or a single
        // report, and which report type it has. "sales.qv6" becomes a library of type kTypeSql. An
        // extension in neither list leaves type empty.
        if (ext == "QV1" || ext == "QV3" || ext == "QV5" || ext == "QV6")
            library = *answer.path;
        else if (ext == "KZD" || ext == "KQD")
            report = *answer.path;
        if (ext == "QV1" || ext == "QV5" || ext == "KZD")
            type = kTypeXbase;
        else if (ext == "QV3" || ext == "QV6" || ext == "KQD")
            type = kTypeSql;
        if (type.empty()) {
            launcherMessage(kMsgInformation, "Invalid file type: '" + ext + "'");
        } else {
            std::string dataSource;
            const std::int32_t h = runner_.CallChooseReport(library, report, dataSource, "", "", type);
            item.RI_LIBRARY = library;
            if (h != 0) {
                item.RI_REPORT = report;
                item.ReportType = type;
                item.Description = SplitPath(report).baseName + " (" + type + ")";
                runner_.CallEndReport(runner_.ChosenReport, type);
                set.Changed = true;
                view_->fillReportList(set);
                selectItem(index);
            } else {
                // The error class is looked at after ReadApiError. Classes 'C' and 'S' are passed
                // over without a message; the item is then removed below if its RI_REPORT is still
                // blank.
                runner_.ReadApiError(0, type);
                if (runner_.LastErrorClass != 'C' && runner_.LastErrorClass != 'S')
                    launcherMessage(kMsgWarning, "Error " + std::to_string(static_cast<int>(runner_.LastErrorClass)) +
                                                     "\r\n" + runner_.LastErrorText);
                set.Changed = true;
            }
        }
    }
    if (trimText(item.RI_REPORT).empty()) {
        // Nothing was chosen: the new item goes again and the set is as it
        // was (a set whose only item this was keeps its name and lock).
        deleteItem(set, index);
        set.Changed = wasChanged;
        view_->fillReportList(set);
        selectItem(previous);
    }
    view_->enableControls();
}

void LauncherSession::deleteSelected() {
    // The last item is not deleted on its own: NewSet replaces the whole set. This test comes
    // before the selection test, so it applies even with no row selected.
    if (set.ItemCount() == 1) {
        NewSet();
        return;
    }
    if (set.CurrentItem < 0) {
        launcherMessage(kMsgInformation | kMsgNoIcon, "Please select a report from this list.");
        return;
    }
    deleteItem(set, set.CurrentItem);
    afterEdit(set.CurrentItem);
}

void LauncherSession::moveSelected(int step) {
    if (!moveCurrent(set, step)) return;
    afterEdit(set.CurrentItem);
}

void LauncherSession::duplicateSelected() {
    const ReportItem* current = set.current();
    if (!current || current->Description.empty()) {
        launcherMessage(kMsgInformation, "Please select a report to duplicate.");
        return;
    }
    const int copy = duplicateItem(set, set.CurrentItem);
    afterEdit(copy);
}

// gap counts the spaces between rows, 0 being above the first. Taking the item out moves the rows
// below it up by one, so a gap beyond the item loses one: with 5 items and item 1 dragged to gap
// 4, target is 3. Gaps 1 and 2 both give target 1 there and change nothing.
void LauncherSession::dropAtGap(int gap) {
    const int count = set.ItemCount();
    const int current = set.CurrentItem;
    if (current < 0 || count == 0) return;
    int target;
    if (gap <= 0)
        target = 0;
    else if (gap > count - 1)
        target = count - 1;
    else
        target = gap > current ? gap - 1 : gap;
    if (target == current) return;
    moveItem(set, current, target);
    afterEdit(target);
}

void LauncherSession::setDescription(const std::string& text) {
    ReportItem* item = set.current();
    if (!item) return;
    // The cut is by bytes. Comparing the cut text, not the typed one, keeps an over-long entry
    // that starts with the same 40 characters from marking the set changed.
    const std::string cut = text.substr(0, std::min(text.size(), kDescriptionMax));
    if (item->Description == cut) return;
    item->Description = cut;
    set.Changed = true;
    view_->setRowText(set.CurrentItem, cut);
}

// Query and filter go to the items that share the current item's ReportType. The current item is
// skipped, so n counts the receivers.
void LauncherSession::copyQueries() {
    const ReportItem* current = set.current();
    if (!current) return;
    int n = 0;
    for (int i = 0; i < set.ItemCount(); ++i) {
        ReportItem& other = set.Items[static_cast<std::size_t>(i)];
        if (i == set.CurrentItem || other.ReportType != current->ReportType) continue;
        other.RI_QUERY = current->RI_QUERY;
        other.RI_FILTER = current->RI_FILTER;
        ++n;
    }
    set.Changed = true;
    launcherMessage(kMsgInformation, queryWords(current->ReportType).plural + " copied to " + std::to_string(n) + " " +
                                         current->ReportType + " items.");
}

// Answers the state that holds afterwards, so a caller can show it as it comes: a refused warning
// gives false and leaves the set unchanged. Switching off asks nothing.
bool LauncherSession::setStorePasswords(bool on) {
    if (on == set.StorePasswords) return on;
    if (on && launcherMessage(kMsgOkCancel, kStorePasswordsWarning) != kIdOk) return false;
    set.StorePasswords = on;
    set.Changed = true;
    return on;
}

void LauncherSession::copyPrinter() {
    const ReportItem* current = set.current();
    if (!current) return;
    const std::string printer = current->Printer;
    for (ReportItem& item : set.Items) item.Printer = printer;
    const std::string shown = trimText(printer).empty() ? "Default Printer" : printer;
    launcherMessage(kMsgInformation, "'" + shown + "' copied to all report items.");
}

void LauncherSession::openItemDialog(ItemDialog dialog) {
    const bool ok = view_->openDialog(dialog);
    // The timer dialog arms or disarms the schedule itself (EnableTimer);
    // these change no item.
    if (dialog == ItemDialog::Timer || dialog == ItemDialog::About || dialog == ItemDialog::FileSettings) return;
    if (ok) {
        set.Changed = true;
        view_->showItem(set.current());
        view_->enableControls();
    }
}

}  // namespace kz::launcher
