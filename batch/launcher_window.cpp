/*
 * Shows a launcher session as a window and turns menus, buttons, check boxes and list moves into
 * calls on that session. The session answers through the view methods, which fill the list, show
 * the current item and enable the commands. Menu and toolbar actions sit in one table by object
 * name, and the check boxes in another, so the names in the code must match those given when the
 * widgets are built. The flag filling_ marks changes made by the program, so that their signals
 * are not taken for the user's. A one-second timer drives the session's schedule while it is
 * armed.
 */
#include "batch/launcher_window.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

#include "batch/report_list.h"
#include "dialogs/launcher/launcher_form.h"
#include "launcher/launcher_text.h"
#include "platform/ui/message_dialog.h"
#include "platform/ui/text.h"
#include "platform/ui/window_services.h"

namespace kz::batch {

using launcher::ItemDialog;
using launcher::ReportItem;

namespace {

QString q(const std::string& s) { return ui::toQt(s); }

// Returns the widget it names, so that creating, naming and storing it fit in one expression.
template <typename T>
T* named(T* w, const char* name) {
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

// One Runtime Settings box: its name is also its key in checks_, and row and column are its cell
// in the grid.
struct CheckSpec {
    const char* name;
    const char* text;
    const char* tip;
    ItemDialog dialog;
    int row, column;
};

// showItemOverrides and enableControls look these names up with at(), which throws on an unknown
// one, so a box renamed here must be renamed there too.
constexpr CheckSpec kChecks[] = {
    {"chkScope", "&Scope...", "Set scope usage and low and high scope values", ItemDialog::Scope, 0, 0},
    {"chkPageSettings", "Pa&ge Settings...", "Set number of copies and selected pages", ItemDialog::PageSettings, 0, 1},
    {"chkDataSource", "&Data Source...", "Set data source, user name, password", ItemDialog::DataSource, 1, 0},
    {"chkParameters", "Para&meters...", "Create parameters to use in report calculations or queries",
     ItemDialog::Parameters, 1, 1},
    {"chkQueries", "&Queries...", "Replace or add to report's query", ItemDialog::Queries, 2, 0},
    {"chkMasterInfo", "Master &Table Info...", "Change reports master table or master index", ItemDialog::MasterInfo, 2,
     1},
    {"chkOutput", "Report D&estination...", "Set export or printer options", ItemDialog::Output, 3, 0},
    {"chkRelations", "Relations/&Joins...", "Replace files or indexes in report relations", ItemDialog::Relations, 3,
     1},
};

}  // namespace

// The build order matters: the menus hand the Reports menu to the list made by buildBody, and the
// toolbar looks up actions made by buildMenus. The session gets its view last, when the widgets
// and the timer that the view methods use exist.
LauncherWindow::LauncherWindow(launcher::LauncherSession& session, QWidget* parent)
    : QMainWindow(parent), session_(session) {
    setObjectName(QStringLiteral("frmBatchstart"));
    setWindowTitle(QStringLiteral("K&Z Runtime Set"));
    buildBody();
    buildMenus();
    buildToolbar();
    description_->installEventFilter(this);
    timer_ = new QTimer(this);
    timer_->setObjectName(QStringLiteral("Timer1"));
    timer_->setInterval(1000);
    // The session may disarm itself during a tick, for instance once the set has been started; the
    // timer then stops instead of ticking on for nothing.
    connect(timer_, &QTimer::timeout, this, [this] {
        session_.tick();
        if (!session_.timerArmed()) timer_->stop();
    });
    session_.setView(*this);
    // Where the window first opens (960, 3375 twips); kept on the screen
    // when it shows.
    move(64, 225);
}

void LauncherWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // Only the first show moves the window onto the screen; later ones, such as after a hide,
    // leave it where the user put it.
    if (placed_) return;
    placed_ = true;
    ui::keepOnScreen(this);
}

// The window's command keys come before the description box's own: Ctrl+U,
// Ctrl+V and Ctrl+A would otherwise erase the description, paste into it or
// select it, where the menus promise Run This Report, Preview and Save As.
bool LauncherWindow::eventFilter(QObject* watched, QEvent* event) {
    // Qt sends ShortcutOverride before the key press to ask whether the focused widget wants the
    // key for itself. A line edit would accept it for its editing keys, and the shortcut would
    // then not run.
    if (watched == description_ && event->type() == QEvent::ShortcutOverride) {
        const QKeySequence pressed(static_cast<QKeyEvent*>(event)->keyCombination());
        for (const auto& entry : actions_) {
            // A disabled command does not take the key: the loop passes it over and the box may
            // use the key as usual.
            if (entry.second->isEnabled() && entry.second->shortcut() == pressed) {
                event->ignore();  // not claimed by the box: the command's shortcut runs
                return true;
            }
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

// The session outlives the window, so it is given a stand-by view and makes no further calls on
// this one.
LauncherWindow::~LauncherWindow() { session_.setView(launcher::noLauncherView()); }

// A second opener for the same dialog replaces the first.
void LauncherWindow::setDialogOpener(ItemDialog dialog, DialogOpener opener) { openers_[dialog] = std::move(opener); }

// Creates a menu command and enters it in actions_ under its object name. The toolbar, the key
// filter and enableControls find it there, so names must be unique: a repeated one would replace
// the earlier entry.
QAction* LauncherWindow::action(QMenu* menu, const char* text, const char* name, const std::function<void()>& run,
                                const QKeySequence& key) {
    QAction* a = menu->addAction(QString::fromLatin1(text));
    a->setObjectName(QString::fromLatin1(name));
    if (!key.isEmpty()) a->setShortcut(key);
    // Copies the function, since the parameter is only a reference to the caller's object and the
    // command runs long after this call.
    connect(a, &QAction::triggered, this, [run] { run(); });
    actions_[name] = a;
    return a;
}

// Widgets made without a parent are adopted when their layouts are joined to the holder, and the
// window then owns the holder as its central widget.
void LauncherWindow::buildBody() {
    auto* holder = new QWidget(this);
    auto* columns = new QHBoxLayout(holder);
    list_ = new ReportList(holder);
    list_->setMinimumWidth(240);
    list_->setMinimumHeight(300);
    columns->addWidget(list_, 1);

    auto* right = new QVBoxLayout;
    auto* selection = named(new QGroupBox(QStringLiteral("Report Selection")), "Frame6");
    auto* sl = new QGridLayout(selection);
    // No key of its own: each letter of "Desc" is a menu's or a check box's.
    descLabel_ = named(new QLabel(QStringLiteral("Desc:")), "lblDesc");
    description_ = named(new QLineEdit, "txtDescription");
    // The limit also cuts text set by the program: a stored description of 50 characters shows its
    // first 40. The item itself is unchanged until the user edits the box.
    description_->setMaxLength(40);
    description_->setToolTip(QStringLiteral("Assign a description to appear in the list at the left"));
    descLabel_->setBuddy(description_);
    report_ = named(new QLineEdit, "txtRI_REPORT");
    library_ = named(new QLineEdit, "txtRI_LIBRARY");
    library_->setToolTip(QStringLiteral("Selected library"));
    // Both boxes only display paths; without a focus policy the Tab key passes them by.
    for (QLineEdit* box : {report_, library_}) {
        box->setReadOnly(true);
        box->setFrame(false);
        launcher::showReadOnly(box);
        box->setFocusPolicy(Qt::NoFocus);
        box->setMinimumWidth(330);
    }
    sl->addWidget(descLabel_, 0, 0);
    sl->addWidget(description_, 0, 1);
    sl->addWidget(report_, 1, 0, 1, 2);
    sl->addWidget(library_, 2, 0, 1, 2);
    right->addWidget(selection);

    auto* settings = named(new QGroupBox(QStringLiteral("Runtime Settings")), "fraRuntimeSettings");
    auto* grid = new QGridLayout(settings);
    for (const CheckSpec& c : kChecks) {
        auto* box = named(new QCheckBox(QString::fromLatin1(c.text)), c.name);
        box->setToolTip(QString::fromLatin1(c.tip));
        grid->addWidget(box, c.row, c.column);
        checks_[c.name] = box;
        const ItemDialog dialog = c.dialog;
        // The box only shows state: a press opens its dialog, which sets it.
        connect(box, &QCheckBox::clicked, this, [this, box, dialog] {
            // Qt has already switched the box when clicked arrives, so this switches it back: an
            // empty box goes checked, then empty again, before the dialog opens. Setting it from
            // code does not send clicked, so the handler is not entered again.
            box->setChecked(!box->isChecked());
            session_.openItemDialog(dialog);
        });
    }
    right->addWidget(settings);
    right->addStretch(1);
    columns->addLayout(right);
    setCentralWidget(holder);

    connect(list_, &QListWidget::currentRowChanged, this, [this](int row) {
        // Skips row changes made while the list is filled or a row is selected by the program, and
        // the row -1 that stands for no selection.
        if (filling_ || row < 0) return;
        session_.selectItem(row);
    });
    // textEdited comes only from the user's typing, not from setText, so showing another item does
    // not write its description back to the session.
    connect(description_, &QLineEdit::textEdited, this,
            [this](const QString& text) { session_.setDescription(ui::fromQt(text)); });
    list_->onDrop = [this](int gap) { session_.dropAtGap(gap); };
    list_->onDeleteKey = [this] { session_.deleteSelected(); };
}

void LauncherWindow::buildMenus() {
    fileMenu_ = named(menuBar()->addMenu(QStringLiteral("&File")), "mnuFile");
    action(
        fileMenu_, "&New", "mnuFileNew",
        [this] {
            // When PromptSave answers false the present set stays open and unchanged; Close below
            // follows the same rule.
            if (session_.PromptSave()) session_.NewSet();
        },
        QKeySequence(Qt::CTRL | Qt::Key_N));
    action(
        fileMenu_, "&Open...", "mnuFileOpen", [this] { session_.FileOpen(); }, QKeySequence(Qt::CTRL | Qt::Key_O));
    action(fileMenu_, "&Close", "mnuFileClose", [this] {
        if (session_.PromptSave()) session_.NewSet();
    });
    action(
        fileMenu_, "&Save", "mnuFileSave", [this] { session_.FileSave(); }, QKeySequence(Qt::CTRL | Qt::Key_S));
    action(
        fileMenu_, "Save &As...", "mnuFileSaveAs", [this] { session_.FileSaveAs(); },
        QKeySequence(Qt::CTRL | Qt::Key_A));
    fileMenu_->addSeparator();
    // The command's own function is empty because the work hangs on toggled, which carries the new
    // state.
    QAction* store = action(fileMenu_, "Store Pass&words in Set File", "mnuFileStorePasswords", [] {});
    store->setCheckable(true);
    connect(store, &QAction::toggled, this, [this, store](bool on) {
        if (filling_) return;
        // The session decides which state holds, and the check mark follows its answer. If on is
        // asked for and false comes back, the mark is removed; filling_ makes the toggled signal
        // of that change return at once instead of asking the session again.
        const bool stored = session_.setStorePasswords(on);
        filling_ = true;
        store->setChecked(stored);
        filling_ = false;
    });
    fileMenu_->addSeparator();
    // Goes through closeEvent, so the session can still refuse.
    action(fileMenu_, "E&xit", "mnuFileExit", [this] { close(); });
    // The recent files are appended after this separator, so it has to stay the last fixed entry
    // of the File menu.
    recentSeparator_ = fileMenu_->addSeparator();
    recentSeparator_->setVisible(false);

    QMenu* view = named(menuBar()->addMenu(QStringLiteral("&View")), "mnuView");
    action(
        view, "&Log", "mnuViewLog", [this] { session_.OpenLogFile(); }, QKeySequence(Qt::CTRL | Qt::Key_L));
    action(
        view, "&Instructions", "mnuViewInstructions", [this] { session_.openItemDialog(ItemDialog::Instructions); },
        QKeySequence(Qt::CTRL | Qt::Key_I));

    reportsMenu_ = named(menuBar()->addMenu(QStringLiteral("&Reports")), "mnuReports");
    action(
        reportsMenu_, "&Add", "mnuReportsAdd", [this] { session_.AddReportItem(); },
        QKeySequence(Qt::CTRL | Qt::Key_Insert));
    action(reportsMenu_, "&Delete", "mnuReportsDelete", [this] { session_.deleteSelected(); });
    action(reportsMenu_, "Move &Up", "mnuReportsUp", [this] { session_.moveSelected(-1); });
    action(reportsMenu_, "Move Do&wn", "mnuReportsDown", [this] { session_.moveSelected(+1); });
    action(reportsMenu_, "Duplicate", "mnuReportsDuplicate", [this] { session_.duplicateSelected(); });
    reportsMenu_->addSeparator();
    action(
        reportsMenu_, "Pre&view This Report", "mnuReportsPreview", [this] { session_.PreviewItem(); },
        QKeySequence(Qt::CTRL | Qt::Key_V));
    action(
        reportsMenu_, "R&un This Report", "mnuReportsRun", [this] { session_.RunItem(); },
        QKeySequence(Qt::CTRL | Qt::Key_U));
    action(
        reportsMenu_, "&Run Set", "mnuReportsRunSet", [this] { session_.RunSet(); },
        QKeySequence(Qt::CTRL | Qt::Key_R));
    // The list gets the Reports menu itself, not a copy, so the states set by enableControls hold
    // for both.
    list_->contextMenu = reportsMenu_;

    copyMenu_ = named(menuBar()->addMenu(QStringLiteral("&Copy")), "mnuCopy");
    action(copyMenu_, "&Scope...", "mnuCopyScope", [this] { session_.openItemDialog(ItemDialog::CopyScope); });
    action(copyMenu_, "&Parameters...", "mnuCopyParameters",
           [this] { session_.openItemDialog(ItemDialog::CopyParameters); });
    action(copyMenu_, "&Queries", "mnuCopyQueries", [this] { session_.copyQueries(); });
    action(copyMenu_, "P&rinter", "mnuCopyPrinter", [this] { session_.copyPrinter(); });

    QMenu* options = named(menuBar()->addMenu(QStringLiteral("&Options")), "mnuOptions");
    action(options, "&File Settings...", "mnuOptionsFileSettings",
           [this] { session_.openItemDialog(ItemDialog::FileSettings); });

    QMenu* help = named(menuBar()->addMenu(QStringLiteral("&Help")), "mnuHelp");
    action(help, "&Contents", "mnuHelpContents", [] { ui::showHelp(0); });
    action(help, "&Search for Help on...", "mnuHelpSearch", [] { ui::showHelp(0); });
    action(help, "&About Batchstart Launcher...", "mnuHelpAbout",
           [this] { session_.openItemDialog(ItemDialog::About); });
}

// Builds buttons that trigger the menu commands, so each action's work is written once. The Timer
// button has no menu command and opens its dialog directly.
void LauncherWindow::buildToolbar() {
    QToolBar* bar = named(addToolBar(QStringLiteral("Toolbar")), "tlbBatchstart");
    bar->setMovable(false);
    struct Button {
        const char* key;
        const char* tip;
        const char* command;
        QStyle::StandardPixmap icon;
    };
    static constexpr Button kButtons[] = {
        {"New", "Create a new report set", "mnuFileNew", QStyle::SP_FileIcon},
        {"Open", "Open a report set", "mnuFileOpen", QStyle::SP_DialogOpenButton},
        {"Save", "Save the current report set", "mnuFileSave", QStyle::SP_DialogSaveButton},
        {"Add", "Add a report item to the current set", "mnuReportsAdd", QStyle::SP_FileDialogNewFolder},
        {"Delete", "Delete the selected report item from the set", "mnuReportsDelete", QStyle::SP_TrashIcon},
        {"Up", "Move the selected report item up", "mnuReportsUp", QStyle::SP_ArrowUp},
        {"Down", "Move the selected report item down", "mnuReportsDown", QStyle::SP_ArrowDown},
        {"Preview", "Preview the selected report", "mnuReportsPreview", QStyle::SP_FileDialogContentsView},
        {"Run", "Print or export the selected report", "mnuReportsRun", QStyle::SP_MediaPlay},
        {"RunSet", "Run the entire set", "mnuReportsRunSet", QStyle::SP_MediaSeekForward},
        {"Log", "View log", "mnuViewLog", QStyle::SP_FileDialogDetailedView},
        {"Timer", "Set a time to run the set", "", QStyle::SP_BrowserReload},
    };
    for (const Button& b : kButtons) {
        QAction* a = bar->addAction(style()->standardIcon(b.icon), QString::fromLatin1(b.key));
        a->setObjectName(QStringLiteral("tlb") + QString::fromLatin1(b.key));
        a->setToolTip(QString::fromLatin1(b.tip));
        // The prefix keeps a button apart from its menu command in the shared table: tlbRun beside
        // mnuReportsRun.
        actions_[std::string("tlb") + b.key] = a;
        if (*b.command) {
            QAction* menuAction = actions_.at(b.command);
            // Only the trigger is linked, not the enabled state, which is why enableControls names
            // the button as well as the menu command.
            connect(a, &QAction::triggered, menuAction, &QAction::trigger);
        } else {
            connect(a, &QAction::triggered, this, [this] {
                session_.openItemDialog(ItemDialog::Timer);
                // The dialog may have armed or disarmed the schedule, so the ticking is matched to
                // the session once it closes.
                armTimer();
            });
        }
    }
    timerStatus_ = named(new QLineEdit(QStringLiteral("[Timer Status]")), "txtTimerStatus");
    timerStatus_->setReadOnly(true);
    timerStatus_->setFrame(false);
    timerStatus_->setEnabled(false);
    timerStatus_->setMinimumWidth(180);
    bar->addWidget(timerStatus_);
}

// Makes the ticking follow the session's armed state. It may be called at any time after timer_
// exists; starting a timer that already runs begins its second anew.
void LauncherWindow::armTimer() {
    if (session_.timerArmed())
        timer_->start();
    else
        timer_->stop();
}

// Rebuilds the rows from the set, in its order, so that a row number is also the item's index. No
// item is selected in the session meanwhile; selectRow sets the row.
void LauncherWindow::fillReportList(const launcher::ReportSet& set) {
    filling_ = true;
    list_->clear();
    for (const ReportItem& item : set.Items) list_->addItem(q(launcher::oneLine(item.Description)));
    filling_ = false;
}

// Moves the highlight only: with filling_ set, the row change is not sent back to the session as a
// user's choice.
void LauncherWindow::selectRow(int row) {
    filling_ = true;
    list_->setCurrentRow(row);
    filling_ = false;
}

// A row outside the list has no item and is ignored.
void LauncherWindow::setRowText(int row, const std::string& text) {
    if (QListWidgetItem* item = list_->item(row)) item->setText(q(launcher::oneLine(text)));
}

// A missing or blank item empties the three boxes and unchecks the settings, so nothing of the
// item shown before remains.
void LauncherWindow::showItem(const ReportItem* item) {
    if (!item || item->isBlank()) {
        description_->clear();
        report_->clear();
        library_->clear();
        showItemOverrides(nullptr);
        return;
    }
    // Paths are shortened for display only; the item keeps its full path.
    report_->setText(q(launcher::ShortenPath(item->RI_REPORT, 52)));
    library_->setText(q(launcher::ShortenPath(item->RI_LIBRARY, 52)));
    description_->setText(q(launcher::oneLine(launcher::trimText(item->Description))));
    showItemOverrides(item);
}

// Derives the check marks from the item's own values. All boxes are cleared first, so a null item
// can return early with none checked.
void LauncherWindow::showItemOverrides(const ReportItem* item) {
    for (auto& [name, box] : checks_) box->setChecked(false);
    QCheckBox* relations = checks_.at("chkRelations");
    QCheckBox* queries = checks_.at("chkQueries");
    if (!item) {
        relations->setText(QStringLiteral("Relations/&Joins..."));
        return;
    }
    const bool xbase = item->isXbase();
    // Each caption keeps a key of its own: Alt+F stays the File menu's.
    relations->setText(xbase ? QStringLiteral("Re&lations...") : QStringLiteral("&Joins..."));
    queries->setText(xbase ? QStringLiteral("&Queries...") : QStringLiteral("F&ilters..."));
    // Blanks do not count as a value: a user name of three spaces leaves Data Source unchecked.
    const auto filled = [](const std::string& s) { return !launcher::trimText(s).empty(); };
    checks_.at("chkDataSource")
        ->setChecked(filled(item->DataSource) || filled(item->UserName) || filled(item->Password));
    checks_.at("chkMasterInfo")
        ->setChecked(filled(item->RI_MASTER) || filled(item->MasterIndex) || filled(item->MasterIndexTag));
    checks_.at("chkScope")->setChecked(item->RI_SCOPE != 'S');
    // Unchecked only for 'P' with no printer name. 'P' with a name is checked, and so is another
    // letter even when the name is empty.
    checks_.at("chkOutput")->setChecked(!(item->RI_PRINTER == 'P' && !filled(item->Printer)));
    queries->setChecked(item->RI_QUERY != 'S');
    // Only the first relation and the first join are looked at, so entry 0 decides for the whole
    // table; Parameters below works the same way.
    relations->setChecked(!item->Relations[0].Alias.empty() || !item->Joins[0].Alias.empty());
    checks_.at("chkParameters")->setChecked(filled(item->Parameters[0].Name));
    // Zero stands for no override in all three: copies 0, first page 3, last page 0 checks the
    // box.
    checks_.at("chkPageSettings")->setChecked(item->RI_COPIES != 0 || item->RI_BEGPAGE != 0 || item->RI_ENDPAGE != 0);
}

void LauncherWindow::setCaption(const std::string& caption) { setWindowTitle(q(caption)); }

// Brings the controls in line with the selection, the item's type and a run in progress. It reads
// the state afresh, so it can be called after any change to these.
void LauncherWindow::enableControls() {
    // setChecked sends toggled when the state changes; the flag keeps that from being passed to
    // the session as a new request.
    filling_ = true;
    actions_.at("mnuFileStorePasswords")->setChecked(session_.set.StorePasswords);
    filling_ = false;
    // Needs both a highlighted row and a current item, so a list and session that do not yet agree
    // leave the item controls off.
    const bool selected = list_->currentRow() >= 0 && session_.set.current() != nullptr;
    const bool on = selected && !session_.RunInProgress;
    const ReportItem* item = session_.set.current();
    const bool xbase = item && item->isXbase();
    actions_.at("tlbTimer")->setEnabled(on);
    descLabel_->setEnabled(on);
    description_->setEnabled(on);
    for (const char* name :
         {"chkQueries", "chkOutput", "chkPageSettings", "chkParameters", "chkMasterInfo", "chkRelations"})
        checks_.at(name)->setEnabled(on);
    // These two depend on the type as well: Scope needs an xBase item, Data Source one whose
    // report type is kTypeSql.
    checks_.at("chkScope")->setEnabled(on && xbase);
    checks_.at("chkDataSource")->setEnabled(on && item && item->ReportType == launcher::kTypeSql);
    copyMenu_->setEnabled(on);
    // Without an item the entries keep their last state, which does not matter because the whole
    // Copy menu is off then.
    if (item) {
        actions_.at("mnuCopyScope")->setEnabled(xbase);
        actions_.at("mnuCopyQueries")->setText(xbase ? QStringLiteral("&Queries") : QStringLiteral("&Filters"));
    }
    // EnableReportsMenu: the item commands need a selected item.
    const bool them = selected && !session_.RunInProgress;
    // Menu commands and their buttons are listed together, as neither follows the other. Run Set
    // is among them, so it too waits for a selected item.
    for (const char* name :
         {"mnuReportsDelete", "mnuReportsUp", "mnuReportsDown", "mnuReportsDuplicate", "mnuReportsPreview",
          "mnuReportsRun", "mnuReportsRunSet", "tlbDelete", "tlbUp", "tlbDown", "tlbPreview", "tlbRun", "tlbRunSet"})
        actions_.at(name)->setEnabled(them);
}

void LauncherWindow::updateRecentMenu(const std::vector<std::string>& entries) {
    // The old entries leave the menu before they are deleted, and the list is then cleared so that
    // it holds no dead pointers.
    for (QAction* a : recent_) fileMenu_->removeAction(a);
    qDeleteAll(recent_);
    recent_.clear();
    recentSeparator_->setVisible(!entries.empty());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        auto* a = new QAction(q(entries[i]), fileMenu_);
        // Names count from 1 and indexes from 0: the first entry is mnuRecent1 and opens index 0.
        // These actions stay out of actions_, since they are replaced at each update.
        a->setObjectName(QStringLiteral("mnuRecent%1").arg(i + 1));
        const int index = static_cast<int>(i);
        connect(a, &QAction::triggered, this, [this, index] { session_.openRecent(index); });
        fileMenu_->addAction(a);
        recent_.push_back(a);
    }
}

void LauncherWindow::setTimerStatus(const std::string& text, bool bold) {
    timerStatus_->setText(q(text));
    QFont font = timerStatus_->font();
    font.setBold(bold);
    timerStatus_->setFont(font);
    // A new status often goes with a change of the schedule, so the ticking is checked here too.
    // This is why timer_ must exist before the window becomes the session's view.
    armTimer();
}

// Lets the window repaint and take input during long work; user commands can therefore run inside
// this call.
void LauncherWindow::processEvents() { QApplication::processEvents(); }

bool LauncherWindow::openDialog(ItemDialog dialog) {
    const auto it = openers_.find(dialog);
    // Answers false for a dialog never registered and for an empty function, which would throw if
    // called.
    if (it == openers_.end() || !it->second) return false;
    return it->second(this, session_);
}

void LauncherWindow::closeEvent(QCloseEvent* event) {
    if (!session_.queryClose()) {
        event->ignore();
        return;
    }
    // Stopped only after the session agrees to close, so a refused close leaves the schedule
    // ticking.
    timer_->stop();
    event->accept();
}

}  // namespace kz::batch
