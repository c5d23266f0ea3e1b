// The designer frame's command path: every menu item and toolbar button
// enabled exactly when its command can act, the format bar over the design
// view's selection, and the recent files at the end of the File menu.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QIcon>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QKeyEvent>
#include <QToolBar>
#include <filesystem>
#include <fstream>
#include <set>

#include "app/format_bar.h"
#include "app/frame_commands.h"
#include "app/kz_app.h"
#include "app/main_frame.h"
#include "app/recent_files.h"
#include "document/kz_doc.h"
#include "document/repio.h"
#include "model/composite.h"
#include "platform/dialogs/selection_format.h"
#include "platform/ui/template_dialog.h"
#include "platform/ui/test_hook.h"
#include "tests/app/app_fixture.h"

namespace {

using kz::CheckState;
using kz::ui::TestHook;

// A selection as a design view would give it, which records what the
// frame asked it to change.
struct RecordingSelection : kz::SelectionFormat {
    kz::SelectionFormatState state;
    std::vector<std::string> faceList{"Courier", "Helvetica", "Times"};
    std::vector<std::string> changes;
    kz::SelectionFormatState formatState() const override { return state; }
    std::vector<std::string> faces() const override { return faceList; }
    std::vector<int> fixedSizes(const std::string& face) const override {
        return face == "Courier" ? std::vector<int>{10, 12} : std::vector<int>{};
    }
    bool applyFace(const std::string& face) override { return record("face " + face); }
    bool applySize(int tenths) override { return record("size " + std::to_string(tenths)); }
    bool applyStyle(int bit) override { return record("style " + std::to_string(bit)); }
    bool setTrim(bool on) override { return record(on ? "trim on" : "trim off"); }
    bool setAlignment(kz::Alignment a) override { return record("align " + std::to_string(static_cast<int>(a))); }
    bool record(std::string change) {
        changes.push_back(std::move(change));
        return true;
    }
};

kz::SelectionFormatState oneField() {
    kz::SelectionFormatState s;
    s.selected = 1;
    s.textSelected = 1;
    s.face = "Helvetica";
    s.sizeTenths = 100;
    s.bold = CheckState::On;
    s.left = CheckState::On;
    return s;
}

class ShellFrame : public ::testing::Test {
protected:
    void SetUp() override {
        app = std::make_unique<kz::CKzApp>(kz::ProgramKind{}, folder.binFolder());
        ASSERT_TRUE(app->InitInstance({"/G"}));
        frame = app->mainFrame();
        doc = app->document();
        frame->SetSelectionFormat(&selection);
    }
    void TearDown() override {
        if (doc) doc->modified = false;
        if (frame) frame->SetSelectionFormat(nullptr);
        app.reset();
    }
    void openBlankReport() {
        doc->NewEmptyReport();
        doc->reportOpen = true;
        doc->modified = false;
        frame->UpdateCommandStates();
    }
    bool enabled(int id) const {
        QAction* a = frame->commandAction(id);
        return a && a->isEnabled();
    }
    kz::test::ProgramFolder folder;
    TestHook hook;
    RecordingSelection selection;
    std::unique_ptr<kz::CKzApp> app;
    kz::CMainFrame* frame = nullptr;
    kz::CKzDoc* doc = nullptr;
};

TEST_F(ShellFrame, EveryCommandIsEnabledExactlyWhenItCanAct) {
    enum State { NoReport, ReportOpen, ObjectSelected, RunInProgress };
    struct Row {
        int id;
        bool expected[4];
    };
    // New and Open need no report; the report's commands need one; the
    // format buttons a selection; during a run only the frame's own
    // commands; commands whose dialogs or view are not there never act.
    const Row rows[] = {
        {32000, {true, true, true, false}},
        {32001, {true, true, true, false}},
        {30000, {false, true, true, false}},
        {30010, {false, true, true, false}},
        {30020, {false, true, true, false}},
        {30030, {false, true, true, false}},
        {30031, {false, true, true, false}},
        {30040, {false, true, true, false}},
        {32016, {true, true, true, true}},
        {32024, {true, true, true, true}},
        {32032, {true, true, true, true}},
        {20202, {false, false, true, false}},
        {20205, {false, false, true, false}},
        {20206, {false, false, true, false}},
        {20208, {false, false, false, false}},
        {20209, {false, false, true, false}},
        {20213, {false, true, true, false}},
        {20214, {false, true, true, false}},
        {30060, {false, true, true, false}},
        {30110, {false, false, false, false}},
        {30600, {false, true, true, false}},
        {30700, {false, true, true, false}},
        {30710, {false, true, true, false}},
        {30720, {false, true, true, false}},
        // Purge needs an unused definition, which this report without any lacks.
        {30730, {false, false, false, false}},
        {30740, {false, false, false, false}},
    };
    for (State state : {NoReport, ReportOpen, ObjectSelected, RunInProgress}) {
        doc->reportOpen = state != NoReport;
        doc->runActive = state == RunInProgress;
        selection.state = state == ObjectSelected || state == RunInProgress ? oneField() : kz::SelectionFormatState{};
        frame->UpdateCommandStates();
        for (const Row& row : rows)
            EXPECT_EQ(enabled(row.id), row.expected[state]) << "command " << row.id << " in state " << state;
    }
    doc->runActive = false;
    doc->reportOpen = false;
}

TEST_F(ShellFrame, MenusAndToolbarsShareOneActionPerCommand) {
    // Every toolbar slot is the action of its menu id, with a picture.
    for (QToolBar* bar : {frame->mainToolBar(), static_cast<QToolBar*>(frame->formatBar())}) {
        for (QAction* a : bar->actions()) {
            if (a->isSeparator() || a->objectName().isEmpty()) continue;
            const int id = a->objectName().mid(3).toInt();
            EXPECT_EQ(frame->commandAction(id), a) << a->objectName().toStdString();
            EXPECT_FALSE(a->icon().pixmap(24, 24).isNull()) << a->objectName().toStdString();
            EXPECT_FALSE(a->toolTip().isEmpty()) << a->objectName().toStdString();
        }
    }
    EXPECT_EQ(frame->mainToolBar()->actions().size(), 27);
    // A key shows once: in the key column, from the text or the shortcut.
    for (int id : {kz::cmd::kHelpTopics, kz::cmd::kAbout}) {
        const QAction* a = frame->commandAction(id);
        const QString shown = a->text().section('\t', 0, 0);
        const QString key = a->text().contains('\t') ? a->text().section('\t', 1) : a->shortcut().toString();
        EXPECT_FALSE(shown.contains("F1")) << a->text().toStdString();
        EXPECT_TRUE(key.endsWith("F1")) << a->text().toStdString();
    }
    // A mnemonic is unique within each menu.
    for (QAction* top : frame->menuBar()->actions()) {
        std::set<QChar> seen;
        for (QAction* a : top->menu()->actions()) {
            const QString text = a->text();
            const auto amp = text.indexOf('&');
            if (a->isSeparator() || amp < 0 || a->objectName().startsWith("cmd5761")) continue;
            EXPECT_TRUE(seen.insert(text.at(amp + 1).toLower()).second)
                << top->text().toStdString() << ": " << text.toStdString();
        }
    }
}

// A window title of 79 characters makes the Help menu's texts too long:
// the title gives way, and each item keeps its "..." and its key in the key
// column.
TEST(ShellFrameTitle, ALongWindowTitleLeavesTheHelpKeysInTheirColumn) {
    kz::test::ProgramFolder folder;
    const std::string title = "T&itle " + std::string(72, 'x');
    ASSERT_EQ(title.size(), 79u);
    kz::test::writeFile(folder.bin / "kzd.ini", "[Defaults]\nWindowTitle=" + title + "\n[Preferences]\nSplash=0\n");
    TestHook hook;
    kz::CKzApp app(kz::ProgramKind{}, folder.binFolder());
    ASSERT_TRUE(app.InitInstance({"/G"}));
    const struct {
        int id;
        const char* start;
        const char* key;
    } items[] = {{kz::cmd::kHelpTopics, "&Help Topics for T&&itle x", "F1"},
                 {kz::cmd::kAbout, "&About T&&itle x", "Ctrl+F1"}};
    for (const auto& item : items) {
        const QString text = app.mainFrame()->commandAction(item.id)->text();
        EXPECT_EQ(text.section('\t', 1).toStdString(), item.key) << text.toStdString();
        const QString shown = text.section('\t', 0, 0);
        EXPECT_TRUE(shown.startsWith(item.start)) << text.toStdString();
        EXPECT_TRUE(shown.endsWith("x...")) << text.toStdString();
    }
}

TEST_F(ShellFrame, MenuCommandsReachTheDocument) {
    openBlankReport();
    doc->modified = true;
    const auto file = folder.root / "saved.kzd";
    hook.answerFile(file.string());
    frame->commandAction(30010)->trigger();  // no file yet: Save goes on as Save As
    EXPECT_TRUE(std::filesystem::exists(file));
    EXPECT_FALSE(doc->modified);
    // The saved report heads the recent files.
    ASSERT_FALSE(frame->recentFiles()->entries().empty());
    EXPECT_EQ(frame->recentFiles()->entries()[0], file.string());
    // Close: the report goes and its commands with it.
    frame->commandAction(30000)->trigger();
    EXPECT_FALSE(doc->reportOpen);
    EXPECT_FALSE(enabled(30010));
    // The recent file opens it again.
    QAction* recent = frame->commandAction(kz::cmd::kRecentFirst);
    ASSERT_TRUE(recent->isEnabled());
    recent->trigger();
    EXPECT_TRUE(doc->reportOpen);
}

// Under a comma as the report's decimal character the size box lists a
// broken size with the comma, and that entry chosen again is taken.
TEST_F(ShellFrame, TheSizeBoxWritesAndReadsTheReportsDecimalCharacter) {
    openBlankReport();
    doc->Content().formats.decimal = ',';
    selection.state = oneField();
    selection.state.sizeTenths = 105;
    frame->UpdateCommandStates();
    QComboBox* size = frame->formatBar()->sizeBox();
    EXPECT_EQ(size->currentText(), " 10,5");
    size->activated(size->currentIndex());
    EXPECT_EQ(selection.changes, (std::vector<std::string>{"size 105"}));
}

TEST_F(ShellFrame, CalculationsMenuDefinesThroughItsDialogs) {
    openBlankReport();
    // A report without calculations opens the editor at once over the list.
    std::vector<std::string> seen;
    std::function<void()> answer = [&] {
        auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        // The list comes up first and opens the editor over itself.
        if (!d || (seen.empty() && d->objectName() != "DCalcUDF")) {
            QTimer::singleShot(0, answer);
            return;
        }
        seen.push_back(d->objectName().toStdString());
        if (d->objectName() == "DCalcUDF") {
            QTest::keyClicks(qobject_cast<QLineEdit*>(kz::ui::dialogItem(d, 208)), "TWICE");
            QTest::keyClicks(qobject_cast<QPlainTextEdit*>(kz::ui::dialogItem(d, 202)), "2*21");
            QTest::mouseClick(qobject_cast<QPushButton*>(kz::ui::dialogItem(d, 1)), Qt::LeftButton);
            QTimer::singleShot(0, answer);
        } else {
            QTest::mouseClick(qobject_cast<QPushButton*>(kz::ui::dialogItem(d, 2)), Qt::LeftButton);
        }
    };
    QTimer::singleShot(0, answer);
    frame->commandAction(30700)->trigger();
    EXPECT_EQ(seen, (std::vector<std::string>{"DCalcUDF", "DEdFld"}));
    const kz::FieldEntry* made = doc->RecordModel()->GetFieldEntry(doc->RecordModel()->fieldCount() - 1);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->name, "TWICE");
    EXPECT_EQ(made->exprText, "2*21");
    EXPECT_TRUE(doc->modified);
}

TEST_F(ShellFrame, FormatBarShowsAndChangesTheSelection) {
    openBlankReport();
    selection.state = oneField();
    frame->UpdateCommandStates();
    kz::FormatBar* bar = frame->formatBar();
    EXPECT_TRUE(bar->isVisibleTo(frame));
    EXPECT_EQ(bar->typefaceBox()->currentText(), "Helvetica");
    EXPECT_EQ(bar->sizeBox()->currentText(), " 10");
    EXPECT_TRUE(frame->commandAction(20202)->isChecked());   // bold
    EXPECT_FALSE(frame->commandAction(20203)->isChecked());  // italic
    EXPECT_TRUE(frame->commandAction(20205)->isChecked());   // left

    // The buttons: style bits, alignments, trim.
    for (int id : {20202, 20204, 20207, 20209}) frame->commandAction(id)->trigger();
    EXPECT_EQ(selection.changes, (std::vector<std::string>{"style 1", "style 4", "align 2", "trim on"}));
    selection.changes.clear();

    // A face chosen from the box; a size chosen and one typed with Enter.
    bar->typefaceBox()->activated(2);
    bar->sizeBox()->lineEdit()->setText(" 14.5");
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(bar->sizeBox()->lineEdit(), &enter);
    EXPECT_EQ(selection.changes, (std::vector<std::string>{"face Times", "size 145"}));
    selection.changes.clear();
    // Refused sizes change nothing: too small, not a number, and a size a
    // fixed-size face does not list.
    for (const char* text : {"3.9", "abc", "501"}) EXPECT_FALSE(bar->ApplySizeText(text)) << text;
    selection.state.face = "Courier";
    frame->UpdateCommandStates();
    EXPECT_EQ(bar->sizeBox()->count(), 2);
    EXPECT_FALSE(bar->ApplySizeText("11"));
    EXPECT_TRUE(bar->ApplySizeText("12"));
    EXPECT_EQ(selection.changes, (std::vector<std::string>{"size 120"}));

    // Mixed faces: nothing shown; sizes only when every face scales.
    selection.state.face.clear();
    selection.state.sizeTenths = -1;
    selection.state.allScalable = false;
    frame->UpdateCommandStates();
    EXPECT_EQ(bar->typefaceBox()->currentIndex(), -1);
    EXPECT_FALSE(bar->sizeBox()->isEnabled());
    selection.state.allScalable = true;
    frame->UpdateCommandStates();
    EXPECT_TRUE(bar->sizeBox()->isEnabled());

    // A wrapped field is justified, not centred.
    selection.state.allWrapped = true;
    frame->UpdateCommandStates();
    EXPECT_TRUE(enabled(20208));
    EXPECT_FALSE(enabled(20206));
}

TEST_F(ShellFrame, PropertiesEditTheSummaryOnlyOnOk) {
    openBlankReport();
    auto& summary = doc->RepIO()->summary;
    auto edit = [&](int button) {
        hook.answerDialog([button](kz::DialogHost& h) {
            h.setItemText(1104, "Sales by city");
            h.setItemText(1101, "Line one\nLine two");
            auto* dialog = dynamic_cast<kz::ui::QtDialogHost&>(h).dialog();
            dialog->findChild<QPushButton*>(QStringLiteral("id%1").arg(button))->click();
            return button;
        });
        frame->commandAction(30028)->trigger();
    };
    edit(2);
    EXPECT_FALSE(doc->modified);
    EXPECT_NE(summary.title, "Sales by city");
    edit(1);
    EXPECT_TRUE(doc->modified);
    EXPECT_EQ(summary.title, "Sales by city");
    EXPECT_EQ(summary.comments, "Line one\nLine two");
    EXPECT_EQ(hook.shown().back().name, "132");
    // A property keeps 255 characters at most, the comments as the others.
    hook.answerDialog([](kz::DialogHost& h) {
        h.setItemText(1102, std::string(300, 'a'));
        h.setItemText(1101, std::string(300, 'c'));
        dynamic_cast<kz::ui::QtDialogHost&>(h).dialog()->findChild<QPushButton*>(QStringLiteral("id1"))->click();
        return 1;
    });
    frame->commandAction(30028)->trigger();
    EXPECT_EQ(summary.author, std::string(255, 'a'));
    EXPECT_EQ(summary.comments, std::string(255, 'c'));
}

TEST_F(ShellFrame, SuppressAndCompressToggleTheReportsSettings) {
    openBlankReport();
    QAction* suppress = frame->commandAction(20213);
    EXPECT_TRUE(suppress->isChecked());  // nothing suppressed: the lines are kept
    suppress->trigger();
    EXPECT_EQ(doc->settings[kz::kRsSuppressRecordLines], 1);
    EXPECT_FALSE(suppress->isChecked());
    EXPECT_TRUE(doc->modified);
}

TEST_F(ShellFrame, RecentFileThatWentAwayIsDroppedWithAMessage) {
    kz::RecentFileList* recent = frame->recentFiles();
    const auto gone = folder.root / "gone.kzd";
    recent->Add(gone.string());
    frame->ReportChanged();
    hook.clear();
    frame->UpdateCommandStates();
    frame->commandAction(kz::cmd::kRecentFirst)->trigger();
    ASSERT_EQ(hook.shown().size(), 1u);
    EXPECT_NE(hook.shown()[0].text.find("gone.kzd"), std::string::npos);
    EXPECT_TRUE(recent->entries().empty());
    frame->UpdateCommandStates();
    EXPECT_FALSE(frame->commandAction(kz::cmd::kRecentFirst)->isEnabled());
}

TEST_F(ShellFrame, ANewReportLeavesTheRecentFilesAlone) {
    // The last library is still the report-file path when a new report is
    // made on a table: it was not opened, so it does not head the list.
    const auto library = folder.root / "STANDARD.QV5";
    { std::ofstream(library) << "library"; }
    doc->paths.set(kz::kPathReportFile, library.string());
    openBlankReport();
    frame->ReportChanged();
    EXPECT_TRUE(frame->recentFiles()->entries().empty());
}

}  // namespace
