/*
 * Builds the one window and keeps it in step with a ShortcutMaker, which holds the values. A
 * user's change runs through command, which calls the maker and then refresh, and refresh copies
 * the values back into the widgets, so a change in one box can show in others. Signals run from
 * the widgets to the maker only on user action; refresh uses setters that do not raise those
 * signals. The exit button, the File menu's exit and closing the window each end the program, but
 * they differ in what they save or end first.
 */
#include "programs/kzicon/shortcut_window.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStorageInfo>
#include <QVBoxLayout>

#include "platform/dialogs/message_sink.h"
#include "platform/ui/text.h"

namespace kz::kzicon {

namespace {

QString q(const std::string& s) { return ui::toQt(s); }

// Returns the widget it was given, so that a widget can be created, named, stored and added to a
// layout in one expression. The name is what findChild looks for.
template <typename T>
T* named(T* w, const char* name) {
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

}  // namespace

// Does nothing while refresh is filling the widgets, so a signal raised by that filling cannot
// change the maker. The refresh afterwards also runs when the maker refused the command, which
// puts the widgets back to the values really held.
template <typename Fn>
void ShortcutWindow::command(Fn fn) {
    if (refreshing_) return;
    fn();
    refresh();
}

// Keeps a reference to the maker, which must therefore outlive the window. Widgets are made first,
// then connected, then filled by refresh, and the size is fixed last.
ShortcutWindow::ShortcutWindow(ShortcutMaker& maker, QWidget* parent) : QMainWindow(parent), maker_(maker) {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("K&Z Report Shortcut Maker"));
    auto* columns = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    auto* boxes = new QGridLayout;
    // Adds one labelled row. The buddy makes the label's Alt key move the focus to the box, as a
    // label cannot take it itself.
    auto line = [&](int row, const char* label, const char* name) {
        auto* edit = named(new QLineEdit, name);
        edit->setMinimumWidth(265);
        auto* l = new QLabel(QString::fromLatin1(label));
        l->setBuddy(edit);
        boxes->addWidget(l, row, 0);
        boxes->addWidget(edit, row, 1);
        return edit;
    };
    repDisp_ = line(0, "Report &Name:", "RepDisp");
    title_ = line(1, "Window &Title:", "Text2");
    shortcut_ = line(2, "Shortcut N&ame:", "Text3");
    control_ = line(3, "Control Fil&e:", "Text4");
    group_ = line(4, "Pro&gram Folder:", "Text1");
    left->addLayout(boxes);

    // Each set of radio buttons has its own group box as parent. Qt makes radio buttons with the
    // same parent exclude each other, so with one common parent, choosing an edition would clear
    // the output destination.
    auto* version = named(new QGroupBox(QStringLiteral("Version")), "Frame4");
    auto* vl = new QHBoxLayout(version);
    vl->addWidget(versionXbase_ = named(new QRadioButton(QStringLiteral("Xbase")), "VersionXbase"));
    vl->addWidget(versionSql_ = named(new QRadioButton(QStringLiteral("SQL")), "VersionSql"));
    left->addWidget(version);

    auto* output = named(new QGroupBox(QStringLiteral("Output Destination")), "Frame3");
    auto* ol = new QVBoxLayout(output);
    ol->addWidget(outputPreview_ = named(new QRadioButton(QStringLiteral("Pre&view Before Print")), "OutputPreview"));
    ol->addWidget(outputPrint_ = named(new QRadioButton(QStringLiteral("&Print Without Preview")), "OutputPrint"));
    ol->addWidget(outputPrompt_ = named(new QRadioButton(QStringLiteral("Pro&mpt")), "OutputPrompt"));
    left->addWidget(output);

    auto* prompts = named(new QGroupBox(QStringLiteral("User Prompts")), "Frame1");
    auto* pl = new QVBoxLayout(prompts);
    pl->addWidget(check1_ = named(new QCheckBox(QStringLiteral("Select &Windows Printer")), "Check1"));
    pl->addWidget(check2_ = named(new QCheckBox(QStringLiteral("Specify &Query")), "Check2"));
    pl->addWidget(check3_ = named(new QCheckBox(QStringLiteral("Set &Scope Values")), "Check3"));
    left->addWidget(prompts);
    columns->addLayout(left);

    auto* folder = named(new QGroupBox(QStringLiteral("Runtime Program Directory")), "Frame2");
    auto* fl = new QVBoxLayout(folder);
    fl->addWidget(progText_ = named(new QLabel, "ProgText"));
    // A label guesses its format by default, and a folder name that looks like markup would be
    // shown as rich text.
    progText_->setTextFormat(Qt::PlainText);
    progText_->setWordWrap(true);
    fl->addWidget(dir1_ = named(new QListWidget, "Dir1"), 1);
    fl->addWidget(drive1_ = named(new QComboBox, "Drive1"));
    for (const QStorageInfo& volume : QStorageInfo::mountedVolumes())
        if (volume.isValid() && volume.isReady()) drive1_->addItem(volume.rootPath());
    // The home folder is offered as a starting point too, unless a volume is mounted exactly there
    // and is already listed.
    if (drive1_->findText(QDir::homePath()) < 0) drive1_->addItem(QDir::homePath());
    folder->setMinimumWidth(200);
    columns->addWidget(folder);

    auto* outer = new QVBoxLayout;
    outer->addLayout(columns);
    auto* buttons = new QHBoxLayout;
    auto button = [&](const char* text, const char* name) {
        auto* b = named(new QPushButton(QString::fromLatin1(text)), name);
        buttons->addWidget(b);
        return b;
    };
    auto* reportCommand = button("Select &Report...", "ReportCommand");
    auto* createIcon = button("&Create Shortcut", "CreateIcon");
    auto* runReport = button("R&un Report", "RunReport");
    auto* exitCommand = button("E&xit", "ExitCommand");
    outer->addLayout(buttons);
    auto* holder = new QWidget(this);
    // The widgets were made without a parent; setting the layout gives them to holder, and the
    // window then owns holder and deletes them all with it.
    holder->setLayout(outer);
    setCentralWidget(holder);

    // The menus.
    QMenu* file = named(menuBar()->addMenu(QStringLiteral("&File")), "MenuFileS");
    QAction* restoreNow = named(file->addAction(QStringLiteral("&Restore Settings")), "MenuFileRestore");
    QAction* saveNow = named(file->addAction(QStringLiteral("&Save Settings")), "MenuFileSave");
    file->addSeparator();
    QAction* exitMenu = named(file->addAction(QStringLiteral("E&xit")), "MenuFileExit");
    QMenu* options = named(menuBar()->addMenu(QStringLiteral("&Options")), "MenuOptionS");
    changeAction_ =
        named(options->addAction(QStringLiteral("&Change Name and File on New Report")), "MenuOptionChange");
    options->addSeparator();
    saveAction_ = named(options->addAction(QStringLiteral("&Save Settings On Exit")), "MenuOptionSave");
    restoreAction_ = named(options->addAction(QStringLiteral("&Restore Settings At Startup")), "MenuOptionRestore");
    // Needed for the check marks that refresh sets from the maker's flags to show.
    for (QAction* a : {changeAction_, saveAction_, restoreAction_}) a->setCheckable(true);
    QMenu* help = named(menuBar()->addMenu(QStringLiteral("&Help")), "MenuHelp");
    QAction* contents = named(help->addAction(QStringLiteral("&Contents")), "HelpMenuContent");
    contents->setEnabled(false);  // no help file is installed
    help->addSeparator();
    QAction* about = named(help->addAction(QStringLiteral("&About")), "MenuHelpAbout");

    // Every change and command goes to the maker.
    // A plain function for each box: GCC's null check misreads a call
    // through a member pointer inside these nested lambdas.
    using Setter = void (*)(ShortcutMaker&, const std::string&);
    // The box and the setter are captured by value, because the connection lives on after the
    // constructor's locals are gone. textEdited is raised by typing but not by setText, so filling
    // a box in refresh does not come back as a change.
    auto text = [this](QLineEdit* edit, Setter set) {
        connect(edit, &QLineEdit::textEdited, this,
                [this, edit, set] { command([&] { set(maker_, ui::fromQt(edit->text())); }); });
    };
    text(repDisp_, [](ShortcutMaker& m, const std::string& v) { m.setReportText(v); });
    text(title_, [](ShortcutMaker& m, const std::string& v) { m.setTitle(v); });
    text(shortcut_, [](ShortcutMaker& m, const std::string& v) { m.setShortcutName(v); });
    text(control_, [](ShortcutMaker& m, const std::string& v) { m.setControlFile(v); });
    text(group_, [](ShortcutMaker& m, const std::string& v) { m.setGroup(v); });
    // A click on the edition already in use is ignored: selectEdition would write the settings,
    // end the open report and load everything again.
    connect(versionXbase_, &QRadioButton::clicked, this, [this] {
        if (!maker_.values().xbase) command([&] { maker_.selectEdition(true); });
    });
    connect(versionSql_, &QRadioButton::clicked, this, [this] {
        if (maker_.values().xbase) command([&] { maker_.selectEdition(false); });
    });
    // clicked, unlike toggled, is not raised by setChecked, so refresh can set these buttons
    // without calling the maker.
    connect(outputPreview_, &QRadioButton::clicked, this, [this] { command([&] { maker_.setDestination("D"); }); });
    connect(outputPrint_, &QRadioButton::clicked, this, [this] { command([&] { maker_.setDestination(""); }); });
    connect(outputPrompt_, &QRadioButton::clicked, this, [this] { command([&] { maker_.setDestination("?"); }); });
    connect(check1_, &QCheckBox::clicked, this, [this](bool on) { command([&] { maker_.setPrinterPrompt(on); }); });
    connect(check2_, &QCheckBox::clicked, this, [this](bool on) { command([&] { maker_.setQueryPrompt(on); }); });
    connect(check3_, &QCheckBox::clicked, this, [this](bool on) { command([&] { maker_.setScopePrompt(on); }); });
    connect(dir1_, &QListWidget::itemActivated, this, [this](QListWidgetItem* item) {
        // The path is built before the command runs, because the refresh in it clears the list and
        // deletes the item. For "/opt/kz" the entry ".." gives "/opt/kz/..", which cleanPath turns
        // into "/opt".
        const QString folder = QDir(q(maker_.values().programDir)).absoluteFilePath(item->text());
        command([&] { maker_.setProgramDir(ui::fromQt(QDir::cleanPath(folder))); });
    });
    // activated is raised by the user's choice only, so the setCurrentIndex in showFolder does not
    // change the program directory to the volume's root.
    connect(drive1_, &QComboBox::activated, this, [this](int index) {
        const QString root = drive1_->itemText(index);
        command([&] { maker_.setProgramDir(ui::fromQt(root)); });
    });
    connect(reportCommand, &QPushButton::clicked, this, [this] { command([&] { maker_.chooseReport(); }); });
    connect(runReport, &QPushButton::clicked, this, [this] { command([&] { maker_.runReport(); }); });
    connect(createIcon, &QPushButton::clicked, this, [this] { command([&] { maker_.createShortcut(); }); });
    // Goes to the maker directly and not through command, as there is nothing left to refresh once
    // the program quits.
    connect(exitCommand, &QPushButton::clicked, this, [this] {
        maker_.exitButton();
        QApplication::quit();
    });
    connect(restoreNow, &QAction::triggered, this, [this] { command([&] { maker_.restoreSettings(); }); });
    connect(saveNow, &QAction::triggered, this, [this] { command([&] { maker_.saveSettings(); }); });
    // Saves the settings only; ending the report and the run-time instance is left to the button's
    // path, exitButton.
    connect(exitMenu, &QAction::triggered, this, [this] {
        maker_.saveSettings();
        QApplication::quit();
    });
    // A click flips the mark by itself and the maker flips its flag; the refresh then sets the
    // mark from the flag, so the two cannot drift apart.
    connect(changeAction_, &QAction::triggered, this, [this] { command([&] { maker_.toggleChangeFlag(); }); });
    connect(saveAction_, &QAction::triggered, this, [this] { command([&] { maker_.toggleSaveFlag(); }); });
    connect(restoreAction_, &QAction::triggered, this, [this] { command([&] { maker_.toggleRestoreFlag(); }); });
    connect(about, &QAction::triggered, this, [] {
        showMessageCaptioned(kMsgInformation, "K&Z Report Shortcut Maker\r\nMakes desktop shortcuts that run a report.",
                             "About");
    });

    refresh();
    // Taken after the first refresh, when the widgets hold their contents. The centring below
    // needs the final size: with a screen centre of 960, 540 and a window of 600 by 400, the
    // corner goes to 660, 340.
    setFixedSize(sizeHint());
    if (QScreen* screen = QApplication::primaryScreen())
        move(screen->availableGeometry().center() - QPoint(width() / 2, height() / 2));
}

// Lists the subfolders by name, hidden ones left out, with ".." on top except at the root, which
// has no parent.
void ShortcutWindow::showFolder(const QString& folder) {
    progText_->setText(folder);
    dir1_->clear();
    QDir dir(folder);
    if (!dir.isRoot()) dir1_->addItem(QStringLiteral(".."));
    for (const QString& sub : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) dir1_->addItem(sub);
    // Picks the longest entry that the folder starts with. For "/media/usb/kz" both "/" and
    // "/media/usb" match, and the second wins with 10 characters against 1. With no match the box
    // keeps its selection.
    int drive = -1;
    for (int i = 0; i < drive1_->count(); ++i)
        if (folder.startsWith(drive1_->itemText(i)) &&
            (drive < 0 || drive1_->itemText(i).size() > drive1_->itemText(drive).size()))
            drive = i;
    if (drive >= 0) drive1_->setCurrentIndex(drive);
}

void ShortcutWindow::refresh() {
    // Cleared only at the end, so a return added in between would leave the flag set and make
    // command ignore the user from then on.
    refreshing_ = true;
    const ShortcutValues& v = maker_.values();
    auto set = [](QLineEdit* edit, const std::string& text) {
        // A box that already holds the text is left alone, because setText moves the cursor to the
        // end and would disturb typing in the middle of a word.
        if (ui::fromQt(edit->text()) != text) edit->setText(ui::toQt(text));
    };
    set(repDisp_, maker_.reportBox());
    set(title_, v.title);
    set(shortcut_, v.shortcutName);
    set(control_, v.controlFile);
    set(group_, v.group);
    versionXbase_->setChecked(v.xbase);
    versionSql_->setChecked(!v.xbase);
    // Exactly one of the three conditions holds. Checking that button clears the others, and Qt
    // ignores a request to uncheck the checked one, so the order of the calls does not matter.
    outputPreview_->setChecked(v.destination == "D");
    outputPrompt_->setChecked(v.destination == "?");
    outputPrint_->setChecked(v.destination != "D" && v.destination != "?");
    check1_->setChecked(v.printerPrompt == "?");
    check2_->setChecked(v.queryPrompt == "?");
    check3_->setChecked(v.scopePrompt == "?");
    // Scope values exist for the Xbase edition only: the maker neither stores them nor passes them
    // to the library for SQL.
    check3_->setEnabled(v.xbase);
    changeAction_->setChecked(v.changeFlag == "T");
    saveAction_->setChecked(v.saveFlag == "T");
    restoreAction_->setChecked(v.restoreFlag == "T");
    // The folder is read from disk only when it has changed, not after each key typed in a box.
    if (progText_->text() != q(v.programDir)) showFolder(q(v.programDir));
    refreshing_ = false;
}

// Changes since the last write are lost here, except the restore flag, which is written when it is
// toggled.
void ShortcutWindow::closeEvent(QCloseEvent* event) {
    // Closed by the window manager: nothing is saved or ended.
    event->accept();
    QApplication::quit();
}

}  // namespace kz::kzicon
