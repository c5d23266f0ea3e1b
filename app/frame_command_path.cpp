// The designer frame's command path: its menus, main toolbar and format bar
// built from the command tables, every action routed through the chain of
// command targets and enabled and checked only as the chain answers; the
// recent-file list at the end of the File menu; the status bar's panes for
// the current object.
#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QIcon>
#include <QKeySequence>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <QStyle>
#include <QToolButton>
#include <filesystem>
#include <initializer_list>

#include "app/app_strings.h"
#include "app/calculation_layout.h"
#include "app/chart_dialogs.h"
#include "app/document_commands.h"
#include "app/format_bar.h"
#include "app/frame_commands.h"
#include "app/frame_targets.h"
#include "app/kz_app.h"
#include "app/layout_dialogs.h"
#include "app/main_frame.h"
#include "app/recent_files.h"
#include "app/settings_commands.h"
#include "app/status_prompt.h"
#include "design/view/design_view.h"
#include "design/view/text_typing.h"
#include "dialogs/settings/settings_strings.h"
#include "dialogs/settings/toolbars_dialog.h"
#include "dialogs/data/data_commands.h"
#include "dialogs/fields/calculation_commands.h"
#include "dialogs/sql/sql_commands.h"
#include "document/report_caption.h"
#include "document/doc_strings.h"
#include "document/kz_doc.h"
#include "document/measure.h"
#include "document/report_open.h"
#include "model/composite.h"
#include "platform/dialogs/message_helpers.h"
#include "platform/files/path_names.h"
#include "platform/strings/message_text.h"
#include "platform/strings/string_table.h"
#include "platform/ui/message_dialog.h"
#include "platform/ui/text.h"
#include "services/settings_file.h"

namespace kz {

namespace {

// A button's check state as its bar draws it: 0 off, 1 on, 2 mixed (the
// bar's style sheet gives the third its own face). Buttons are polished
// again only when their state changes.
void showCheckState(const QAction* a, int state) {
    for (QObject* o : a->associatedObjects()) {
        auto* button = qobject_cast<QToolButton*>(o);
        if (!button || button->property("checkState").toInt() == state) continue;
        button->setProperty("checkState", state);
        button->style()->unpolish(button);
        button->style()->polish(button);
        button->update();
    }
}

// A menu text whose last word, after blanks, is its key ("... F1"): the
// text, a tab, the key.
QString withKeyColumn(const std::string& text) {
    const std::size_t blank = text.find_last_of(' ');
    if (blank == std::string::npos || blank + 1 == text.size()) return ui::toQt(text);
    std::size_t end = blank;
    while (end > 0 && text[end - 1] == ' ') --end;
    return ui::toQt(text.substr(0, end)) + '\t' + ui::toQt(text.substr(blank + 1));
}

// The SQL designer's own commands, a child object of its frame.
class SqlCommandsHolder : public QObject {
public:
    static constexpr const char* kName = "sqlCommands";
    SqlCommandsHolder(QObject* frame, std::unique_ptr<sqldlg::SqlCommands> c) : QObject(frame), commands(std::move(c)) {
        setObjectName(QString::fromLatin1(kName));
    }
    std::unique_ptr<sqldlg::SqlCommands> commands;
};

bool isRecent(int id) { return id >= cmd::kRecentFirst && id < cmd::kRecentFirst + cmd::kRecentCount; }

// Swallows the tool tips of the bars' buttons while tool tips are off (an
// action without a tip of its own would show its text).
class ToolTipsOff : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override {
        return event->type() == QEvent::ToolTip || QObject::eventFilter(watched, event);
    }
};

void showToolTips(QMainWindow& frame, std::initializer_list<QToolBar*> bars, bool on) {
    // Found by its name: the class has no meta-object of its own.
    QObject* off = frame.findChild<QObject*>(QStringLiteral("toolTipsOff"), Qt::FindDirectChildrenOnly);
    if (!off) {
        off = new ToolTipsOff(&frame);
        off->setObjectName(QStringLiteral("toolTipsOff"));
    }
    for (QToolBar* bar : bars)
        for (QWidget* button : bar->findChildren<QWidget*>()) {
            button->removeEventFilter(off);
            if (!on) button->installEventFilter(off);
        }
}

}  // namespace

bool CMainFrame::RunGate::handles(int id) const {
    return frame_.RunBusy() && id != cmd::kExit && id != cmd::kHelpTopics && id != cmd::kAbout;
}

bool CMainFrame::RunBusy() const { return documentCommands_ && documentCommands_->busy(); }

bool CMainFrame::FrameCommands::handles(int id) const {
    return id == cmd::kExit || id == cmd::kHelpTopics || id == cmd::kAbout || id == cmd::kToolbars || isRecent(id);
}

bool CMainFrame::FrameCommands::canAct(int id) const {
    if (!isRecent(id)) return true;
    const RecentFileList* recent = frame_.recentFiles();
    const CKzDoc* doc = frame_.app_.document();
    return recent && doc && !frame_.documentCommands_->busy() &&
           id - cmd::kRecentFirst < static_cast<int>(recent->entries().size());
}

void CMainFrame::FrameCommands::act(int id) {
    if (id == cmd::kExit)
        frame_.close();
    else if (id == cmd::kHelpTopics)
        ui::showHelp(0);
    else if (id == cmd::kAbout)
        frame_.ShowAbout();
    else if (id == cmd::kToolbars)
        toolbars();
    else if (isRecent(id))
        frame_.OpenRecentFile(id - cmd::kRecentFirst);
}

void CMainFrame::FrameCommands::toolbars() {
    CKzDoc* doc = frame_.app_.document();
    const SettingsFile ini(frame_.app_.libraryManager().settingsFile());
    settings::ToolbarChoice choice;
    choice.standard = frame_.mainToolBar_->isVisible();
    choice.format = doc ? doc->formatBarShown : frame_.formatBar_->isVisible();
    choice.tips = ini.getInt("Preferences", "ToolHelp", 1) != 0;
    const settings::ToolbarChoice before = choice;
    if (!settings::runToolbarsDialog(&frame_, choice)) return;
    // The setting is told when it cannot be kept; the bars change anyway.
    if (!ini.writeInt("Preferences", "ToolHelp", choice.tips ? 1 : 0))
        errorBox(stringTableString(settings::kStrSettingsWriteFailed));
    if (choice.tips != before.tips) showToolTips(frame_, {frame_.mainToolBar_, frame_.formatBar_}, choice.tips);
    if (choice.standard != before.standard) frame_.mainToolBar_->setVisible(choice.standard);
    if (choice.format != before.format && doc) doc->formatBarShown = choice.format;
    // What the bars show is kept with the other settings at the end.
    UiSettings& ui = frame_.app_.settings().ui;
    ui.actionBar = choice.standard ? 1 : 0;
    ui.formatBar = choice.format ? 1 : 0;
    frame_.UpdateCommandStates();
}

void CMainFrame::BuildMenusAndBars() {
    documentCommands_ = std::make_unique<DocumentCommands>(app_, [this](CKzDoc&, FileCommandEffect effect) {
        if (effect == FileCommandEffect::ReportSaved)
            ReportSaved();
        else
            ReportChanged();
    });
    formatCommands_ = std::make_unique<FormatCommands>([this] { return app_.document(); },
                                                       [this]() -> SelectionFormat& { return selectionFormat(); });
    frameCommands_ = std::make_unique<FrameCommands>(*this);
    runGate_ = std::make_unique<RunGate>(*this);
    calculationLayout_ = std::make_unique<CalculationLayout>(*this, &app_.settings().ui);
    calculationCommands_ = std::make_unique<fields::CalculationCommands>([this] { return app_.document(); },
                                                                         app_.settings().ui, this, *calculationLayout_);
    chartCommands_ = std::make_unique<ChartCommands>(this, app_.settings());
    settingsCommands_ = std::make_unique<SettingsCommands>(*this, app_);
    dataCommands_ = std::make_unique<data::DataCommands>([this] { return app_.document(); }, app_.settings().ui, this,
                                                         *calculationLayout_);
    if (app_.kind.sql())
        new SqlCommandsHolder(
            this, std::make_unique<sqldlg::SqlCommands>([this] { return app_.document(); }, this,
                                                        app_.libraryManager().settingsFile(), *calculationLayout_));
    recent_ = std::make_unique<RecentFileList>(app_.kind.sql());
    recent_->Load(app_.libraryManager().programProfile());
    ChainTargets();

    const SettingsFile ini(app_.libraryManager().settingsFile());
    const bool tips = ini.getInt("Preferences", "ToolHelp", 1) != 0;
    auto action = [this, tips](int id, const char* text, const char* icon, const char* tip, bool checkable) {
        QAction*& a = actions_[id];
        if (!a) {
            a = new QAction(this);
            a->setObjectName(QStringLiteral("cmd%1").arg(id));
            a->setCheckable(checkable);
            connect(a, &QAction::triggered, this, [this, id] {
                chain_.act(id);
                UpdateCommandStates();
                // A command may have changed the field list the palette shows.
                if (layoutDialogs_) layoutDialogs_->refreshPalette();
            });
        }
        if (*text) a->setText(tr(text));
        if (*icon) a->setIcon(QIcon(QStringLiteral(":/icons/%1.svg").arg(QLatin1String(icon))));
        if (*tip && tips) a->setToolTip(tr(tip));
        if (*tip && a->text().isEmpty()) a->setText(tr(tip));
        a->setCheckable(a->isCheckable() || checkable);
        return a;
    };

    for (const MenuDefinition& def : designerMenus(app_.kind.sql())) {
        QMenu* menu = menuBar()->addMenu(tr(def.title));
        connect(menu, &QMenu::aboutToShow, this, &CMainFrame::UpdateCommandStates);
        bool lastWasSeparator = false;
        for (const MenuEntry& entry : def.entries) {
            if (entry.id == 0) {
                QAction* separator = menu->addSeparator();
                // Two separators in a row in the File menu: the recent
                // files stand between them.
                if (lastWasSeparator && !fileMenu_) {
                    fileMenu_ = menu;
                    recentAnchor_ = separator;
                }
                lastWasSeparator = true;
                continue;
            }
            lastWasSeparator = false;
            QAction* a = action(entry.id, entry.text, "", "", entry.checkable);
            if (*entry.shortcut) a->setShortcut(QKeySequence(QString::fromLatin1(entry.shortcut)));
            menu->addAction(a);
        }
    }
    // The Help menu's texts are the application's own; the key at their
    // end goes to the menu's key column, where the action's own shortcut
    // would show it a second time.
    actions_[cmd::kHelpTopics]->setText(withKeyColumn(app_.helpMenuText));
    actions_[cmd::kAbout]->setText(withKeyColumn(app_.aboutMenuText));
    for (int i = 0; i < cmd::kRecentCount; ++i) action(cmd::kRecentFirst + i, "", "", "", false);

    mainToolBar_ = addToolBar(tr("Toolbar"));
    mainToolBar_->setObjectName("id59392");
    mainToolBar_->setMovable(false);
    for (const ToolbarSlot& slot : mainToolbarSlots()) {
        if (slot.id == 0)
            mainToolBar_->addSeparator();
        else
            mainToolBar_->addAction(action(slot.id, "", slot.icon, slot.tip, slot.checkable));
    }
    mainToolBar_->setVisible(ini.getInt("Save List", "ActionBar", 1) != 0);

    addToolBarBreak();
    formatBar_ = new FormatBar([this] { return app_.document(); },
                               [this]() -> SelectionFormat& { return selectionFormat(); }, this);
    formatBar_->setMovable(false);
    addToolBar(formatBar_);
    for (const ToolbarSlot& slot : formatBarSlots()) {
        if (slot.id == 0)
            formatBar_->addSeparator();
        else
            formatBar_->addAction(action(slot.id, "", slot.icon, slot.tip, slot.checkable));
    }
    connect(formatBar_, &FormatBar::formatChanged, this, &CMainFrame::UpdateCommandStates);
    connect(formatBar_, &FormatBar::focusBack, this, [this] {
        if (centralWidget()) centralWidget()->setFocus();
    });
    // The format bar comes with an open report.
    formatBar_->hide();
    if (!tips) showToolTips(*this, {mainToolBar_, formatBar_}, false);
    RebuildRecentMenu();
}

void CMainFrame::ChainTargets() {
    // The SQL designer's own commands come before the Database menu's
    // dialogs of the Xbase designer, whose ids they share.
    auto* sql = findChild<QObject*>(QString::fromLatin1(SqlCommandsHolder::kName), Qt::FindDirectChildrenOnly);
    CommandTarget* sqlCommands = sql ? static_cast<SqlCommandsHolder*>(sql)->commands.get() : nullptr;
    chain_.setTargets({runGate_.get(), view_, documentCommands_.get(), calculationCommands_.get(), sqlCommands,
                       dataCommands_.get(), formatCommands_.get(), chartCommands_.get(), settingsCommands_.get(),
                       frameCommands_.get()});
}

void CMainFrame::SetViewTarget(CommandTarget* view) {
    view_ = view;
    if (documentCommands_) ChainTargets();
    UpdateCommandStates();
}

void CMainFrame::SetSelectionFormat(SelectionFormat* selection) {
    selection_ = selection;
    UpdateCommandStates();
}

void CMainFrame::SetPromptSource(PromptSource* source) {
    prompts_ = source;
    UpdateCommandStates();
    UpdatePrompt();
}

void CMainFrame::SelectionChanged() {
    UpdateCommandStates();
    UpdatePrompt();
}

void CMainFrame::UpdatePrompt(bool force) {
    if ((modeWord != 0 && !force) || promptSource().holdsPrompt()) return;
    CKzDoc* doc = app_.document();
    CKzComposite* model = doc ? doc->RecordModel() : nullptr;
    std::string prompt;
    if (!doc || !doc->reportOpen || !model) {
        // Without a report the library prompt has nothing to say: the
        // pane keeps what it holds.
        return;
    }
    const PromptObject object = promptSource().currentObject();
    if (object.kind != PromptObject::Kind::None) {
        PromptOptions options;
        options.viewHasFocus = promptSource().hasFocus();
        options.fieldListComments = app_.settings().ui.fieldLists == 1;
        options.showCalcComment = app_.settings().ui.showCalcComment != 0;
        prompt = objectPrompt(*doc, *model, object, options);
    } else if (auto printWhen = printWhenPrompt(*doc, *model, promptSource().selectedBandLines())) {
        prompt = *printWhen;
    } else if (panes_[0]->text() != lastPrompt_) {
        return;  // a gesture's prompt that the view put there stays
    }
    lastPrompt_ = ui::toQt(prompt.substr(0, std::min(prompt.size(), kPromptChars)));
    panes_[0]->setText(lastPrompt_);
}

QAction* CMainFrame::commandAction(int id) const {
    auto it = actions_.find(id);
    return it == actions_.end() ? nullptr : it->second;
}

void CMainFrame::UpdateCommandStates() {
    if (!documentCommands_) return;
    for (const auto& [id, a] : actions_) {
        a->setEnabled(chain_.canAct(id));
        if (a->isCheckable()) {
            const bool mixed = chain_.mixed(id);
            a->setChecked(!mixed && chain_.checked(id));
            showCheckState(a, mixed ? 2 : a->isChecked() ? 1 : 0);
        }
    }
    // Undo, Paste and Clear read what they would do.
    if (designView_)
        for (int id : {design::kCmdUndo, design::kCmdPaste, design::kCmdClear})
            if (QAction* a = commandAction(id); a && !designView_->commands().menuText(id).empty())
                a->setText(ui::toQt(designView_->commands().menuText(id)));
    // The SQL designer's caption names its data source, and Master Table
    // reads as the statement's entry on a report built on one.
    const CKzDoc* doc = app_.document();
    if (auto* sql = findChild<QObject*>(QString::fromLatin1(SqlCommandsHolder::kName), Qt::FindDirectChildrenOnly)) {
        const sqldlg::SqlCommands& c = *static_cast<SqlCommandsHolder*>(sql)->commands;
        setWindowTitle(ui::toQt(c.windowTitle(app_.windowTitle)));
        if (QAction* a = commandAction(sqldlg::kCmdMasterTable))
            a->setText(ui::toQt(c.menuText(sqldlg::kCmdMasterTable)));
    } else if (doc) {
        // UpdateTitle: the caption names the report.
        setWindowTitle(ui::toQt(doc::captionText(*doc, app_.windowTitle)));
    }
    const bool open = doc && doc->reportOpen;
    // The view takes no mouse or key while a run reads the report; its
    // focus comes back with it.
    if (designView_ && designView_->isEnabled() == RunBusy()) {
        designView_->setEnabled(!RunBusy());
        if (!RunBusy() && isActiveWindow()) designView_->setFocus();
    }
    if (formatBar_) {
        formatBar_->setVisible(open && (!doc || doc->formatBarShown));
        formatBar_->UpdateBoxes();
        // While text is typed on the layout its face and size are the
        // edited text's own until it is stored: the boxes wait.
        if (designView_ && designView_->typing().isOpen()) {
            formatBar_->typefaceBox()->setEnabled(false);
            formatBar_->sizeBox()->setEnabled(false);
        }
    }
    UpdateObjectPanes();
}

void CMainFrame::UpdateObjectPanes() {
    const CKzDoc* doc = app_.document();
    // The position pane: the band line and column the view is at.
    // The prompt pane is UpdatePrompt's alone: without a current object it
    // says nothing of the selection's size, which would outlive the object
    // the cursor left.
    if (designView_ && doc && doc->reportOpen) panes_[1]->setText(designView_->positionText());
}

QString CMainFrame::statusPaneText(int pane) const { return pane >= 0 && pane < 4 ? panes_[pane]->text() : QString(); }

void CMainFrame::RebuildRecentMenu() {
    if (!fileMenu_ || !recent_) return;
    // The entries are ANSI names: the current folder is compared as one.
    const std::string here = files::fromNativePath(std::filesystem::path(QDir::currentPath().toStdString()));
    const auto& entries = recent_->entries();
    for (int i = 0; i < cmd::kRecentCount; ++i) {
        QAction* a = actions_[cmd::kRecentFirst + i];
        fileMenu_->removeAction(a);
        if (i >= static_cast<int>(entries.size())) continue;
        a->setText(ui::toQt(recent_->MenuText(i, here)));
        a->setStatusTip(ui::toQt(entries[i]));
        fileMenu_->insertAction(recentAnchor_, a);
    }
    // Without recent files one separator is enough.
    recentAnchor_->setVisible(!entries.empty());
}

void CMainFrame::OpenRecentFile(int index) {
    CKzDoc* doc = app_.document();
    if (!doc || !recent_ || index < 0 || index >= static_cast<int>(recent_->entries().size())) return;
    const std::string path = recent_->entries()[index];
    if (!files::findExisting(path)) {
        // A file that went away leaves the list, with the message the open
        // gives for a file it cannot read.
        errorBox(messageText(kStrReadFailed, {std::string_view(path + ": the file does not exist")}));
        recent_->Remove(index);
        recent_->Save(app_.libraryManager().programProfile());
        RebuildRecentMenu();
        return;
    }
    if (doc->SaveModified() != Outcome::Done) return;
    // A library lists its reports again.
    if (doc::OpenReportPath(*doc, path) == Outcome::Failed) {
        recent_->Remove(index);
        recent_->Save(app_.libraryManager().programProfile());
        RebuildRecentMenu();
    }
    ReportChanged();
}

void CMainFrame::ReportChanged() {
    // Whatever the prompt pane said (a library dialog's line, the last
    // report's object) belongs to what was there before.
    panes_[0]->clear();
    lastPrompt_.clear();
    ShowDesignView();
    ReportSaved();
}

void CMainFrame::ReportSaved() {
    CKzDoc* doc = app_.document();
    // A new report has no name yet: what the report-file path still holds
    // (the last library) is no file of this report.
    if (doc && doc->reportOpen && recent_ && !doc->reportName.empty()) {
        const std::string path(doc->paths.get(kPathReportFile));
        recent_->Add(path);  // a report file, or the library a report came from
        recent_->Save(app_.libraryManager().programProfile());
        RebuildRecentMenu();
    }
    UpdateCommandStates();
    UpdatePrompt();
}

}  // namespace kz
