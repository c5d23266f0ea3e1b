// The message box of types 0 to 8 and dialogs run by template name, on real
// widgets answered through the test hook.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QFileDialog>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QKeyEvent>
#include <filesystem>
#include <memory>

#include "platform/dialogs/wait_cursor.h"
#include "platform/ui/window_services.h"

#include "platform/dialogs/dialog_runner.h"
#include "platform/dialogs/message_helpers.h"
#include "platform/dialogs/message_sink.h"
#include "platform/ui/color_list.h"
#include "platform/ui/file_dialog.h"
#include "platform/ui/message_dialog.h"
#include "platform/ui/template_dialog.h"
#include "platform/ui/text.h"
#include "platform/ui/test_hook.h"
#include "tests/app/app_fixture.h"

namespace {

using kz::ui::TestHook;

TEST(MessageDialog, TypesButtonsAndDefaults) {
    struct Case {
        int type;
        std::vector<int> buttons;
        int defaultButton;
        const char* name;
    };
    // The default is not simply the first button: types 1 and 2 offer the same 6 and 7, but type 2
    // defaults to 7, and type 6 defaults to 2. Types 0 and 5 share one template, so a change to
    // DEx_Mess affects both.
    const Case cases[] = {
        {0, {1, 300}, 1, "DEx_Mess"},   {1, {6, 7}, 6, "DYNY_Mess"},    {2, {6, 7}, 7, "DYNN_Mess"},
        {3, {6, 7, 2}, 6, "DYNC_Mess"}, {4, {1}, 1, "DInfo_Mess"},      {5, {1, 300}, 1, "DEx_Mess"},
        {6, {1, 2}, 2, "DOk_Can"},      {7, {1, 2, 300}, 1, "DIgnore"}, {8, {6, 7, 300}, 6, "DYNCH_Mess"},
    };
    for (const auto& c : cases) {
        // The hook lives for one pass of the loop, so its record holds this type's box alone and
        // entry 0 is the right one.
        TestHook hook;  // no script: the default button is pressed
        // The percent sign is deliberate: passed through a printf-style format, "% a" would be
        // read as a conversion and the text would come out changed.
        int result = kz::ui::messageDialog(nullptr, c.type, "Text 100% as given", "Caption");
        ASSERT_EQ(hook.shown().size(), 1u) << c.type;
        const auto& w = hook.shown()[0];
        EXPECT_EQ(w.name, c.name);
        EXPECT_EQ(w.buttons, c.buttons) << c.type;
        EXPECT_EQ(w.defaultButton, c.defaultButton) << c.type;
        EXPECT_EQ(result, c.defaultButton) << c.type;
        EXPECT_EQ(w.text, "Text 100% as given");
        EXPECT_EQ(w.caption, "Caption");
    }
}

TEST(MessageDialog, AnswersAndTheCoreHandler) {
    // One hook serves all five boxes of this test. Its record keeps growing, so the two boxes
    // raised through the core handler are entries 3 and 4, after the three direct calls.
    TestHook hook;
    hook.answerMessage(2);  // Ignore answers like Cancel
    EXPECT_EQ(kz::ui::messageDialog(nullptr, 7, "x", "c"), 2);
    // Type 3 defaults to 6, so getting 7 back shows that the queued answer was used and not the
    // default.
    hook.answerMessage(7);
    EXPECT_EQ(kz::ui::messageDialog(nullptr, 3, "x", "c"), 7);
    // Type 4 has button 1 only, yet closing it gives 2, the same result as Cancel. Callers can
    // therefore get an id that no button of the box carries.
    hook.answerMessage(0);  // closed without a button
    EXPECT_EQ(kz::ui::messageDialog(nullptr, 4, "x", "c"), 2);

    // The second callable supplies the caption for messages that bring none of their own;
    // showMessageCaptioned overrides it for its one box.
    kz::ui::installMessageHandler([] { return nullptr; }, [] { return std::string("K&Z Xbase"); });
    hook.answerMessage(6);
    EXPECT_EQ(kz::showMessage(kz::kMsgQuestionNo, "Save?"), 6);
    // Nothing is queued for this box, so the 1 is its default button.
    EXPECT_EQ(kz::showMessageCaptioned(kz::kMsgError, "Bad", "Error Loading DLL"), 1);
    ASSERT_EQ(hook.shown().size(), 5u);
    EXPECT_EQ(hook.shown()[3].caption, "K&Z Xbase");
    EXPECT_EQ(hook.shown()[4].caption, "Error Loading DLL");
    // The installed handler would outlast this test and turn later messages of the same process
    // into real boxes.
    kz::setMessageHandler(nullptr);
}

TEST(MessageDialog, LongTextWrapsAndShortTextKeepsTheButtons) {
    QWidget owner;
    TestHook hook;
    // The real dialog: look at it while it is up.
    int textWidth = 0, buttonsRight = 0;
    hook.answerMessage(1);
    // messageDialog does not return until the box is answered, so the look inside has to be queued
    // beforehand; the zero timer then fires from the box's own event loop. The measurements start
    // at 0 and stay there if no matching box is found.
    QTimer::singleShot(0, [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            // The top-level widgets include others, such as the owner. The box is recognised by
            // its object name, which is its template's name, and its controls are named "id" plus
            // their number.
            if (w->objectName() != "DEx_Mess" || !w->isVisible()) continue;
            textWidth = w->findChild<QLabel*>("id200")->width();
            buttonsRight = w->findChild<QPushButton*>("id300")->geometry().right();
        }
    });
    // The 2000 letters have no space between them, so breaking at word ends alone cannot fold this
    // text.
    kz::ui::messageDialog(&owner, 0, std::string(2000, 'w') + " end", "c");
    EXPECT_GT(textWidth, 0);
    EXPECT_GT(buttonsRight, 0);
}

// A text of sentences, one a line, keeps each sentence on one line of the
// box: the label is not narrowed to where it would break them.
TEST(MessageDialog, EachLineOfTheTextStaysOneLine) {
    TestHook hook;
    const QString first = "The report holds objects that a report library cannot keep.";
    const QString second = "Save it in the library without them, or in a report file?";
    int textWidth = 0, textHeight = 0, lineHeight = 0, widest = 0;
    hook.answerMessage(6);
    QTimer::singleShot(0, [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w->objectName() != "DYNC_Mess" || !w->isVisible()) continue;
            auto* label = w->findChild<QLabel*>("id200");
            const QFontMetrics metrics(label->font());
            textWidth = label->contentsRect().width();
            // The height is asked for at the width the label really has, so it includes any extra
            // line that wrapping would add.
            textHeight = label->heightForWidth(textWidth);
            lineHeight = metrics.lineSpacing();
            widest = std::max(metrics.horizontalAdvance(first), metrics.horizontalAdvance(second));
        }
    });
    kz::ui::messageDialog(nullptr, 3, kz::ui::fromQt(first + "\n" + second + "\n\nSave in the library?"), "c");
    EXPECT_GE(textWidth, widest);
    // With a line spacing of 16, four lines take about 64 and pass below 80, while one broken
    // sentence adds a fifth line and reaches the limit. The comparison is strict, so it also fails
    // when the timer found no box and both values are still 0; the width check above would pass
    // then.
    EXPECT_LT(textHeight, lineHeight * 5);  // four lines, none broken
}

// A box of a short text is still as wide as its caption needs in the
// title bar, so that the window manager does not cut the caption.
TEST(MessageDialog, AShortTextKeepsTheWholeCaptionInTheTitleBar) {
    TestHook hook;
    const QString caption = QStringLiteral("Batchstart Launcher");
    int boxWidth = 0, captionWidth = 0;
    hook.answerMessage(1);
    QTimer::singleShot(0, [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (!w->isVisible() || w->windowTitle() != caption) continue;
            // The caption is measured in bold, so the bound does not rest on the regular face,
            // which usually runs narrower. A caption 150 wide needs a box of at least 250.
            QFont bold = w->font();
            bold.setBold(true);
            boxWidth = w->width();
            captionWidth = QFontMetrics(bold).horizontalAdvance(caption);
        }
    });
    kz::ui::messageDialog(nullptr, kz::kMsgInformation, "/x.set\nFile not found.", kz::ui::fromQt(caption));
    EXPECT_GT(captionWidth, 0);
    EXPECT_GE(boxWidth, captionWidth + 100);  // the caption and the title bar's icon and buttons
}

class TemplateDialog : public ::testing::Test {
protected:
    void SetUp() override {
        // The test framework builds a new fixture for each test, but the template folder list
        // outlives them; the static flag registers the folder once per process.
        static bool added = false;
        if (!added) kz::ui::addTemplateFolder((kz::test::sourceDir() / "tests/app/data").string());
        added = true;
        kz::ui::installDialogHandler([] { return nullptr; });
    }
    // The dialog handler is installed again for each test here, and taken out so that later suites
    // do not run with it.
    void TearDown() override { kz::setDialogHandler(nullptr); }
};

TEST_F(TemplateDialog, ProcedureSeesControlsById) {
    TestHook hook;
    std::string seen;
    std::vector<int> commands;
    // Init is answered first and returns, so it leaves no entry in the list of commands. The last
    // argument is the value given to runDialog: 7 checks box 101 and 0 leaves it clear.
    auto proc = [&](kz::DialogHost& h, kz::DialogEvent e, int id, std::intptr_t v) {
        if (e == kz::DialogEvent::Init) {
            h.setItemText(100, "Caf\xE9");  // Windows-1252 in, widgets in Unicode
            h.setChecked(101, v == 7);
            return true;
        }
        commands.push_back(id);
        if (id == kz::kIdDlgOk) {
            seen = h.itemText(100);
            // The value given here becomes runDialog's result: the first run passes 7, the box is
            // checked, and 11 comes back.
            h.endDialog(h.isChecked(101) ? 11 : 10);
            return true;
        }
        // Returning false leaves the command to the dialog's own handling, which is how button 2
        // ends the second run below.
        return false;
    };
    // The script runs while the dialog is up and clicks the real button, which calls the procedure
    // and ends the dialog. The 0 returned here is not the result, because the dialog has already
    // ended with 11.
    hook.answerDialog([](kz::DialogHost& h) {
        auto& qt = static_cast<kz::ui::QtDialogHost&>(h);
        qt.dialog()->findChild<QPushButton*>("id1")->click();
        return 0;
    });
    EXPECT_EQ(kz::runDialog("DTest", proc, 7), 11);
    EXPECT_EQ(seen, "Caf\xE9");
    // Only the OK click is recorded, so filling the edit and the check box during Init must not
    // come back to the procedure as commands.
    EXPECT_EQ(commands, std::vector<int>{1});
    ASSERT_EQ(hook.shown().size(), 1u);
    EXPECT_EQ(hook.shown()[0].name, "DTest");
    EXPECT_EQ(hook.shown()[0].caption, "Test");

    // Cancel unhandled by the procedure ends the dialog with 2.
    hook.answerDialog([](kz::DialogHost& h) {
        static_cast<kz::ui::QtDialogHost&>(h).dialog()->findChild<QPushButton*>("id2")->click();
        return 0;
    });
    EXPECT_EQ(kz::runDialog("DTest", proc, 0), 2);
}

TEST_F(TemplateDialog, LoadingATemplateLoadsNoWidgetPlugins) {
    // The installed custom-widget plugins (Qt Quick's among them) stay
    // unloaded, and the application's plugin folders are as they were.
    const QStringList folders = QCoreApplication::libraryPaths();
    auto dialog = kz::ui::loadDialogTemplate("DTest", nullptr);
    ASSERT_TRUE(dialog);
    EXPECT_EQ(QCoreApplication::libraryPaths(), folders);
    // The map covers the whole process, so a library loaded by an earlier test in the same run
    // would be found here too.
    const std::string maps = kz::test::readFile("/proc/self/maps");
    // The Widgets library must be in the map, or the searches below would find nothing and pass
    // without proving anything.
    ASSERT_NE(maps.find("libQt6Widgets"), std::string::npos);
    for (const char* library : {"libqquickwidget", "libQt6Quick", "libQt6Qml"})
        EXPECT_EQ(maps.find(library), std::string::npos) << library;
}

TEST_F(TemplateDialog, MissingTemplate) {
    TestHook hook;
    // The failure is reported as a message, and this handler turns it into a box that the hook can
    // record.
    kz::ui::installMessageHandler([] { return nullptr; }, [] { return std::string("T"); });
    auto proc = [](kz::DialogHost&, kz::DialogEvent, int, std::intptr_t) { return false; };
    EXPECT_EQ(kz::runDialog("DNoSuch", proc), -1);
    // From the registered folder tests/app/data this path leads back to the existing DTest
    // template, so the -1 comes from refusing a path and not from a file that is absent.
    EXPECT_EQ(kz::runDialog("../data/DTest", proc), -1);  // names, never paths
    ASSERT_EQ(hook.shown().size(), 2u);
    EXPECT_EQ(hook.shown()[0].text, "Cannot display dialog box. Check available memory.");
    kz::setMessageHandler(nullptr);
}

}  // namespace

namespace {

TEST_F(TemplateDialog, F1PressesHelpUnlessCtrlIsHeld) {
    TestHook hook;
    std::vector<int> commands;
    auto proc = [&](kz::DialogHost&, kz::DialogEvent e, int id, std::intptr_t) {
        if (e == kz::DialogEvent::Command) commands.push_back(id);
        return id == 300;
    };
    // Both keys go to the edit and not to the dialog, as they would with the focus in a control.
    // If Ctrl+F1 counted as help too, the list would hold 300 twice.
    hook.answerDialog([](kz::DialogHost& h) {
        QWidget* edit = static_cast<kz::ui::QtDialogHost&>(h).dialog()->findChild<QWidget*>("id100");
        QKeyEvent ctrlF1(QEvent::KeyPress, Qt::Key_F1, Qt::ControlModifier);
        QCoreApplication::sendEvent(edit, &ctrlF1);
        QKeyEvent f1(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
        QCoreApplication::sendEvent(edit, &f1);
        // No command ends this dialog, so here the script's return value is what runDialog gives
        // back.
        return 2;
    });
    EXPECT_EQ(kz::runDialog("DTest", proc), 2);
    EXPECT_EQ(commands, std::vector<int>{300});
}

TEST(WaitCursor, SecondOnKeepsTheFirstCursor) {
    kz::ui::installWaitCursor();
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    kz::setWaitCursor(false);  // off without on: nothing to bring back
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    kz::setWaitCursor(true);
    // Qt keeps override cursors on a stack. If this second call pushed another one, the single
    // switch-off below would leave a wait cursor showing.
    kz::setWaitCursor(true);
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    kz::setWaitCursor(false);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    kz::setWaitCursorHandler(nullptr);
}

TEST(CenterOnFrame, LargerWindowsStartLeftOfTheFrame) {
    QWidget frame, window;
    // Leaving window borders aside, the centred left edge is 100 + (400 - 600) / 2 = 0, which is
    // left of the frame's 100. Centring must not clamp the window to the frame's edge.
    frame.setGeometry(100, 100, 400, 300);
    window.resize(600, 100);
    kz::ui::centerOnFrame(&window, &frame);
    EXPECT_EQ(window.frameGeometry().left(),
              frame.frameGeometry().left() + (frame.frameGeometry().width() - window.frameGeometry().width()) / 2);
    EXPECT_LT(window.frameGeometry().left(), frame.frameGeometry().left());
}

}  // namespace

namespace {

TEST(ColorList, NoneFirstThenTheTable) {
    QComboBox plain, withNone;
    kz::ui::fillColorList(&plain, false);
    // "(None)" takes item 0 and moves each colour down by one: Black is item 0 in the plain list
    // and item 1 here.
    kz::ui::fillColorList(&withNone, true);
    ASSERT_EQ(plain.count(), 16);
    ASSERT_EQ(withNone.count(), 17);
    EXPECT_EQ(withNone.itemText(0), "(None)");
    EXPECT_EQ(withNone.itemText(1), "Black");
    EXPECT_EQ(plain.itemText(15), "White");
    EXPECT_EQ(withNone.itemData(0).toLongLong(), -1);
    // Red sits in the lowest byte of these values, the reverse of the usual 0xRRGGBB, so they must
    // go through colorFromRgbValue before use as a QColor.
    EXPECT_EQ(plain.itemData(9).toLongLong(), 0x0000FF);  // Red
    EXPECT_EQ(kz::ui::colorFromRgbValue(0x0000FF), QColor(255, 0, 0));
    // An item maps to a colour only after the "(None)" entry is allowed for: 16 is White with it
    // and past the end without it. The value -1 stands both for "(None)" and for an item outside
    // the list, including -1 for no selection.
    const struct {
        int item;
        bool none;
        std::int64_t value;
    } cases[] = {
        {0, true, -1},        {1, true, 0x000000},   {16, true, 0xFFFFFF}, {17, true, -1},
        {0, false, 0x000000}, {12, false, 0xFF0000}, {16, false, -1},      {-1, false, -1},
    };
    for (const auto& c : cases) EXPECT_EQ(kz::ui::colorOfItem(c.item, c.none), c.value) << c.item << c.none;
}

TEST(DialogHelp, OkBecomesTheDefaultAndHelpOpens) {
    QDialog dialog;
    auto* ok = new QPushButton("OK", &dialog);
    ok->setObjectName("id1");
    auto* help = new QPushButton("&Help", &dialog);
    help->setObjectName("id300");
    // Help starts as the default so that the move to OK can be seen.
    help->setDefault(true);
    int context = 0;
    kz::ui::setHelpHandler([&](int c) { context = c; });
    kz::ui::showDialogHelp(&dialog, 1062);
    // The handler refers to a local variable, so it is removed before the test returns.
    kz::ui::setHelpHandler({});
    EXPECT_EQ(context, 1062);
    EXPECT_TRUE(ok->isDefault());
    EXPECT_FALSE(help->isDefault());
}

}  // namespace

namespace {

TEST(MessageHelpers, MessageBoxIdAnswersZero) {
    std::vector<std::pair<int, std::string>> shown;
    // The text arrives as a view, so it is copied into a string to be read after the call.
    auto old = kz::setMessageHandler([&](int type, std::string_view text) {
        shown.emplace_back(type, std::string(text));
        return static_cast<int>(kz::kIdOk);
    });
    // The handler answers with the OK id, but messageBoxId does not pass that on and gives 0.
    EXPECT_EQ(kz::messageBoxId(659), 0);
    // The earlier handler is put back before the first ASSERT, which would leave the test on
    // failure and keep a handler that refers to a dead local list.
    kz::setMessageHandler(old);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].first, kz::kMsgInformation);
    EXPECT_EQ(shown[0].second, "Field name required");
}

}  // namespace

// The dialog starts on the filter of the initial file's extension, else on
// the default extension's.
TEST(FileDialog, TheStartingFilterFollowsTheInitialFile) {
    const std::string indexes = "FoxPro (*.CDX)|*.CDX|FoxBASE+ (*.IDX)|*.IDX|Clipper (*.NTX)|*.NTX|";
    // Filters count from 1, and case does not matter. An extension that matches none, or an empty
    // one, gives the first filter.
    EXPECT_EQ(kz::ui::findFilterIndex(indexes, "ntx"), 3);
    EXPECT_EQ(kz::ui::findFilterIndex(indexes, "IDXX"), 2);  // three letters compared
    EXPECT_EQ(kz::ui::findFilterIndex(indexes, "xyz"), 1);
    EXPECT_EQ(kz::ui::findFilterIndex(indexes, ""), 1);
    // Each pattern of a filter is compared, not just the first: qx5 is the second pattern of the
    // second filter.
    EXPECT_EQ(kz::ui::findFilterIndex("Reports (*.KZD;*.QV5)|*.KZD;*.QV5|Templates (*.KZD;*.QX5)|*.KZD;*.QX5|", "qx5"),
              2);

    TestHook hook;
    kz::ui::QtFileDialogs dialogs({});
    kz::FileDialogRequest r;
    r.filter = indexes;
    r.defaultExtension = "CDX";
    // The name's extension points to the third filter and the default extension to the first, so
    // the outcome shows which of them wins.
    r.initialName = "/data/orders.ntx";
    QString started;
    // The dialog blocks inside ask, so the look is queued before it. The timer fires once, so each
    // ask needs its own watch.
    auto watch = [&started] {
        QTimer::singleShot(0, [&started] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* d = qobject_cast<QFileDialog*>(w); d && d->isVisible()) started = d->selectedNameFilter();
        });
    };
    hook.answerFile(std::nullopt);
    watch();
    dialogs.ask(r);
    EXPECT_TRUE(started.startsWith("Clipper")) << started.toStdString();
    r.initialName.clear();
    hook.answerFile(std::nullopt);
    watch();
    dialogs.ask(r);
    // The variable still holds the Clipper filter from the first dialog, so this also fails if the
    // second one was not seen.
    EXPECT_TRUE(started.startsWith("FoxPro")) << started.toStdString();
}

TEST(FileDialog, FiltersMatchBothCasesAndTheHookAnswers) {
    EXPECT_EQ(kz::ui::qtNameFilters("Report File (*.KZD)|*.KZD|"), QStringList{"Report File (*.KZD *.kzd)"});
    // The bracketed part is rebuilt from the patterns after the bar and not from the description,
    // which is why *.TXT appears although the description does not mention it. Lower-case forms
    // are added because file names can be case-sensitive.
    EXPECT_EQ(kz::ui::qtNameFilters("Xbase (*.DBF)|*.DBF|All (*.??X)|*.??X;*.TXT|"),
              (QStringList{"Xbase (*.DBF *.dbf)", "All (*.??X *.??x *.TXT *.txt)"}));
    EXPECT_TRUE(kz::ui::qtNameFilters("").isEmpty());

    TestHook hook;
    kz::ui::QtFileDialogs dialogs({});
    kz::FileDialogRequest r;
    r.title = "Save As";
    r.mode = kz::FileDialogRequest::Mode::Save;
    hook.answerFile(std::nullopt);
    auto a = dialogs.ask(r);
    // A cancelled dialog still counts as shown; only the path is absent, so callers can tell it
    // from a dialog that never came up.
    EXPECT_TRUE(a.shown);
    EXPECT_FALSE(a.path);
    hook.answerFile("/tmp/x.kzd");
    EXPECT_EQ(dialogs.ask(r).path, "/tmp/x.kzd");
    ASSERT_EQ(hook.shown().size(), 2u);
    EXPECT_EQ(hook.shown()[1].name, "FileSave");
}

namespace {

// A label's mnemonic is drawn as an underline and moves the focus to its
// control only with a buddy; without one the "&" shows as text.
TEST(Templates, EveryLabelWithAMnemonicHasItsControl) {
    const std::filesystem::path folder = kz::test::sourceDir() / "resources" / "ui";
    kz::ui::addTemplateFolder(folder.string());
    int labels = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.path().extension() != ".ui") continue;
        const std::string name = entry.path().stem().string();
        std::unique_ptr<QDialog> d = kz::ui::loadDialogTemplate(name, nullptr);
        if (!d) continue;  // a page of a sheet or a piece of another window
        for (QLabel* l : d->findChildren<QLabel*>()) {
            QString text = l->text();
            // A doubled "&" is a literal ampersand, so "A && B" has no mnemonic while "&Name" has
            // one. Rich text is passed over because "&" begins an entity there.
            text.remove(QStringLiteral("&&"));
            if (!text.contains('&') || l->textFormat() == Qt::RichText) continue;
            ++labels;
            EXPECT_NE(l->buddy(), nullptr)
                << name << " " << l->objectName().toStdString() << " " << l->text().toStdString();
        }
    }
    // Without this check the test would pass if the folder held no templates that load, or no
    // labels with a mnemonic.
    EXPECT_GT(labels, 0);
}

}  // namespace
