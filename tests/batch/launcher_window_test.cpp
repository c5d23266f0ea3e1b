// The launcher's main window under the offscreen platform, driven by real
// mouse and key events: the report list and the item boxes, the check
// boxes that open the item dialogs, the commands' enabling, the
// description box, the Delete key and the schedule's status.
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QListWidget>
#include <QTest>
#include <QTimer>
#include <QToolBar>

#include <gtest/gtest.h>

#include "batch/launcher_window.h"
#include "batch/report_list.h"
#include "tests/launcher/message_recorder.h"
#include "tests/launcher/recording_api.h"

namespace kz::batch {
namespace {

using launcher::ItemDialog;
using launcher::ReportItem;

// The members are built in the order written and destroyed in reverse, and the later ones are
// built from the earlier: the runner takes both libraries and the clock, the session takes the
// runner, the window takes the session. Moving one up would hand it objects that do not exist yet.
struct Window : ::testing::Test {
    launcher::test::RecordingApi xbase, sql;
    launcher::test::ScriptedClock clock;
    launcher::ItemRunner runner{xbase, sql, clock};
    launcher::LauncherSettings settings;
    launcher::LauncherSession session{runner, settings, clock};
    launcher::test::MessageRecorder messages;
    LauncherWindow window{session};

    void SetUp() override {
        // The clock stands at 09:00 on 16 December 2026, half an hour before the 09:30 am schedule
        // that one test arms.
        clock.times = {{2026, 12, 16, 9, 0, 0}};
        // The flags report both libraries as started without starting either; the end-to-end test
        // passes the results of initRuntimeInstance here.
        session.startLibraries(true, true);
        launcher::ReportSet set;
        for (const char* name : {"orders", "customers", "stock"}) {
            ReportItem it;
            // Row 1 is the one SQL item between two Xbase items, so moving to or from it switches
            // the edition the window shows.
            it.ReportType = std::string(name) == "customers" ? launcher::kTypeSql : launcher::kTypeXbase;
            it.RI_REPORT = std::string("/reports/") + name + ".kzd";
            it.Description = name;
            it.RI_PRINTER = 'P';
            it.RI_QUERY = 'S';
            it.RI_SCOPE = 'S';
            set.Items.push_back(it);
        }
        // Only the third item gets copies and a relation: these are what tick the page settings
        // and relations boxes when row 2 is shown.
        set.Items[2].RI_COPIES = 2;
        set.Items[2].Relations[0] = {"CUST", "cust.dbf", "", ""};
        session.set = set;
        window.fillReportList(session.set);
        window.show();
        // The tests click at positions taken from the laid-out widgets, so the window must be
        // exposed first. If it is not, the fatal assertion makes gtest skip the test body.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    // findChild matches the type as well as the object name and gives null when either differs, so
    // the names used in the tests must stay in step with the window's.
    QListWidget* list() { return window.findChild<QListWidget*>("lstReports"); }
    QCheckBox* check(const char* name) { return window.findChild<QCheckBox*>(name); }
    QAction* act(const char* name) { return window.findChild<QAction*>(name); }
    void clickRow(int row) {
        QListWidget* l = list();
        // visualItemRect answers in viewport coordinates, which is why the click goes to the
        // viewport and not to the list itself.
        const QRect r = l->visualItemRect(l->item(row));
        QTest::mouseClick(l->viewport(), Qt::LeftButton, {}, r.center());
    }
};

TEST_F(Window, ClickingARowShowsItsItemAndItsOverrides) {
    EXPECT_EQ(list()->count(), 3);
    // With -1 no item is current, which gives the disabled state to compare with the enabled one
    // after the click on row 2.
    session.selectItem(-1);
    EXPECT_FALSE(act("mnuReportsRunSet")->isEnabled()) << "the item commands need a selected item";
    clickRow(2);
    EXPECT_EQ(session.set.CurrentItem, 2);
    EXPECT_EQ(window.findChild<QLineEdit*>("txtRI_REPORT")->text(), "/reports/stock.kzd");
    EXPECT_EQ(window.findChild<QLineEdit*>("txtDescription")->text(), "stock");
    EXPECT_TRUE(check("chkPageSettings")->isChecked());
    EXPECT_TRUE(check("chkRelations")->isChecked());
    EXPECT_EQ(check("chkRelations")->text(), "Re&lations...");
    EXPECT_FALSE(check("chkOutput")->isChecked());
    EXPECT_TRUE(check("chkScope")->isEnabled());
    EXPECT_FALSE(check("chkDataSource")->isEnabled());
    EXPECT_TRUE(act("mnuReportsRunSet")->isEnabled());
    // Going from the Xbase item to the SQL one must change captions and enabling on the same
    // controls: scope gives way to data source, and relations become joins.
    clickRow(1);
    EXPECT_EQ(check("chkRelations")->text(), "&Joins...");
    EXPECT_FALSE(check("chkScope")->isEnabled());
    EXPECT_TRUE(check("chkDataSource")->isEnabled());
    EXPECT_EQ(act("mnuCopyQueries")->text(), "&Filters");
}

// Alt and a letter reaches one control only, whichever item is shown: a
// key two controls share does neither (Alt+F would no longer open the File
// menu).
TEST_F(Window, EachAltKeyReachesOneControl) {
    // Gives the letter after the first ampersand, in lower case because Alt keys ignore case:
    // "Re&lations..." gives l and "&Joins..." gives j. A text with no ampersand, or with one at
    // its very end, gives the null QChar.
    const auto keyOf = [](const QString& text) {
        const qsizetype at = text.indexOf(QLatin1Char('&'));
        return at >= 0 && at + 1 < text.size() ? text.at(at + 1).toLower() : QChar();
    };
    // One Xbase row and one SQL row are enough, since the captions depend on the item's type; the
    // map starts empty for each.
    for (int row : {0, 1}) {
        clickRow(row);
        std::map<QChar, std::vector<std::string>> owners;
        for (QAction* menu : window.menuBar()->actions())
            owners[keyOf(menu->text())].push_back(menu->text().toStdString());
        for (QCheckBox* box : window.findChildren<QCheckBox*>())
            owners[keyOf(box->text())].push_back(box->text().toStdString());
        // Qt gives a label's ampersand a shortcut only when the label has a buddy to pass the
        // focus to, so other labels own no key.
        for (QLabel* label : window.findChildren<QLabel*>())
            if (label->buddy() != nullptr) owners[keyOf(label->text())].push_back(label->text().toStdString());
        // Texts without a key all gathered under the null QChar; left in, they would count as one
        // shared key.
        owners.erase(QChar());
        for (const auto& [key, texts] : owners) EXPECT_EQ(texts.size(), 1u) << "row " << row << ": " << texts.front();
    }
}

TEST_F(Window, TypingADescriptionRenamesTheRowAndChangesTheSet) {
    clickRow(0);
    QLineEdit* box = window.findChild<QLineEdit*>("txtDescription");
    box->setFocus();
    // Selecting the old text makes the first typed letter replace "orders" instead of adding to
    // it.
    box->selectAll();
    QTest::keyClicks(box, "Daily orders");
    EXPECT_EQ(list()->item(0)->text(), "Daily orders");
    EXPECT_EQ(session.set.Items[0].Description, "Daily orders");
    EXPECT_TRUE(session.set.Changed);
    // The box already holds the 12 characters of "Daily orders"; 50 more would make 62, but only
    // 28 of them fit within the limit of 40.
    QTest::keyClicks(box, QString(50, 'x'));
    EXPECT_EQ(session.set.Items[0].Description.size(), 40u);
}

// Ctrl+U, Ctrl+V and Ctrl+A are also the text box's own keys (erase the
// line, paste, select all): typed in the description box they are still
// the window's commands, and the description stays as it was.
TEST_F(Window, TheMenuKeysWinOverTheDescriptionBoxsOwnKeys) {
    clickRow(0);
    // Qt matches window shortcuts only in the active window, so without this the key presses would
    // not reach the commands.
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    // With text on the clipboard, a Ctrl+V taken by the box would show up as a changed
    // description.
    QApplication::clipboard()->setText(QStringLiteral("pasted"));
    QLineEdit* box = window.findChild<QLineEdit*>("txtDescription");
    box->setFocus();
    QTest::keyClick(box, Qt::Key_U, Qt::ControlModifier);
    EXPECT_EQ(xbase.callsNamed("execRuntime").size(), 1u) << "Ctrl+U runs the report";
    QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(xbase.callsNamed("execRuntime").size(), 2u) << "Ctrl+V previews it";
    EXPECT_EQ(box->text(), "orders");
    EXPECT_EQ(session.set.Items[0].Description, "orders");
    EXPECT_FALSE(session.set.Changed);
}

TEST_F(Window, ACheckBoxOpensItsDialogAndShowsWhatItLeft) {
    int opened = 0;
    // Takes the place of the output dialog: it edits the current item and returns true, but leaves
    // Changed alone, so the flag tested below must come from the code that called it.
    window.setDialogOpener(ItemDialog::Output, [&](QWidget*, launcher::LauncherSession& s) {
        ++opened;
        s.set.current()->RI_PRINTER = 'C';
        s.set.current()->RI_OUTFILE = "/out/orders.csv";
        return true;
    });
    clickRow(0);
    QCheckBox* box = check("chkOutput");
    EXPECT_FALSE(box->isChecked());
    // The click lands 8 pixels from the left edge, on the box's tick mark; the middle of a wide
    // check box may lie outside the part that reacts.
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
    EXPECT_EQ(opened, 1);
    EXPECT_TRUE(box->isChecked());
    EXPECT_TRUE(session.set.Changed);
    // A box without a dialog keeps its state.
    QCheckBox* params = check("chkParameters");
    QTest::mouseClick(params, Qt::LeftButton, {}, QPoint(8, params->height() / 2));
    EXPECT_FALSE(params->isChecked());
}

TEST_F(Window, TheDeleteKeyInTheListDeletesTheSelectedItem) {
    clickRow(2);
    list()->setFocus();
    QTest::keyClick(list(), Qt::Key_Delete);
    EXPECT_EQ(list()->count(), 2);
    // The deleted row was the last, so the selection falls back from 2 to 1, in both the set and
    // the list.
    EXPECT_EQ(session.set.CurrentItem, 1);
    EXPECT_EQ(list()->currentRow(), 1);
}

TEST_F(Window, DropsLandOnTheNearestGap) {
    ReportList* l = window.findChild<ReportList*>("lstReports");
    const QRect first = l->visualItemRect(l->item(0));
    const QRect last = l->visualItemRect(l->item(2));
    // Three rows have four gaps, 0 above the first to 3 below the last. A point near a row's top
    // gives the gap above it, one near its bottom the gap below, and one under all rows the last
    // gap.
    EXPECT_EQ(l->gapAt(first.top() + 1), 0);
    EXPECT_EQ(l->gapAt(first.bottom() - 1), 1);
    EXPECT_EQ(l->gapAt(last.bottom() + 40), 3);
    clickRow(0);
    // The gap is counted with the dragged row still in place: row 0 dropped at gap 3 ends at index
    // 2 once it has left its old position, and the selection follows it.
    l->onDrop(l->gapAt(last.bottom() + 40));
    EXPECT_EQ(l->item(2)->text(), "orders");
    EXPECT_EQ(session.set.CurrentItem, 2);
}

TEST_F(Window, AnArmedScheduleShowsItsTimeAndAsksBeforeClosing) {
    clickRow(0);
    session.set.TimerDate = "12/16/26";
    session.set.TimerTime = "09:30 am";
    ASSERT_TRUE(session.EnableTimer(true));
    EXPECT_TRUE(window.scheduleTimer()->isActive());
    EXPECT_EQ(window.findChild<QLineEdit*>("txtTimerStatus")->text(), "12/16/26 09:30 am");
    EXPECT_FALSE(window.close());  // Cancel
    EXPECT_TRUE(messages.saw("Timer is set. Quit anyway?"));
    // Showing a blank item leaves the schedule and its status alone.
    session.FillBoxes(-1);
    EXPECT_EQ(window.findChild<QLineEdit*>("txtTimerStatus")->text(), "12/16/26 09:30 am");
    EXPECT_TRUE(session.timerArmed());
}

TEST_F(Window, StoringPasswordsIsAskedForAndWarnedOf) {
    QAction* store = act("mnuFileStorePasswords");
    // Triggering a checkable action flips its tick before the handler runs, so after Cancel the
    // tick has to be taken back as well as the setting left off.
    messages.answers = {kIdCancel};
    store->trigger();
    EXPECT_FALSE(store->isChecked());
    EXPECT_FALSE(session.set.StorePasswords);
    EXPECT_TRUE(messages.saw("will be readable only by you"));
    messages.answers = {kIdOk};
    store->trigger();
    EXPECT_TRUE(store->isChecked());
    EXPECT_TRUE(session.set.StorePasswords);
    EXPECT_TRUE(session.set.Changed);
    store->trigger();
    EXPECT_FALSE(session.set.StorePasswords);
}

}  // namespace
}  // namespace kz::batch
