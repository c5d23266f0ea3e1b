// The launcher's item dialogs as a user works them: real widgets on the
// offscreen platform, clicks and typed keys, the item read back after OK;
// and Cancel of every dialog leaving the set as it was.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QToolButton>

#include "dialogs/launcher/copy_settings_dialogs.h"
#include "dialogs/launcher/data_source_dialog.h"
#include "dialogs/launcher/destination_dialog.h"
#include "dialogs/launcher/launcher_settings_dialog.h"
#include "dialogs/launcher/master_table_dialogs.h"
#include "dialogs/launcher/pages_parameters_dialogs.h"
#include "dialogs/launcher/query_dialog.h"
#include "dialogs/launcher/relations_dialogs.h"
#include "dialogs/launcher/scope_dialog.h"
#include "dialogs/launcher/small_windows.h"
#include "dialogs/launcher/timer_dialog.h"
#include "platform/ui/file_dialog.h"
#include "platform/ui/message_dialog.h"
#include "platform/ui/test_hook.h"
#include "platform/ui/text.h"
#include "tests/launcher_dialogs/launcher_dialog_support.h"
#include "tests/support/scripted_file_dialogs.h"

namespace kz::launcher {
namespace {

using test::clickOn;
using test::find;
using test::typeInto;
using test::whenModal;

// Lets the tests read a line box, a list's current text, a text area or a label through one call.
// The kinds are tried in that order by object name. A name that fits none records a failure and
// gives an empty string, so the test goes on instead of crashing.
std::string text(QWidget* d, const char* name) {
    if (auto* e = d->findChild<QLineEdit*>(QString::fromLatin1(name))) return ui::fromQt(e->text());
    if (auto* c = d->findChild<QComboBox*>(QString::fromLatin1(name))) return ui::fromQt(c->currentText());
    if (auto* p = d->findChild<QPlainTextEdit*>(QString::fromLatin1(name))) return ui::fromQt(p->toPlainText());
    if (auto* l = d->findChild<QLabel*>(QString::fromLatin1(name))) return ui::fromQt(l->text());
    ADD_FAILURE() << name;
    return {};
}

// Picks a combo box's entry from the keyboard.
void pick(QWidget* d, const char* name, int index) {
    auto* box = find<QComboBox>(d, name);
    box->setFocus();
    // Home lands on entry 0 also when nothing is picked, so the number of Down presses equals the
    // index: entry 2 is Home, Down, Down. The dialog therefore sees the entries in between picked
    // on the way. An index past the end stops on the last entry and fails the check below.
    QTest::keyClick(box, Qt::Key_Home);
    for (int i = 0; i < index; ++i) QTest::keyClick(box, Qt::Key_Down);
    EXPECT_EQ(box->currentIndex(), index) << name;
}

// The click goes to the viewport because that is the widget that receives a list's mouse events,
// and visualItemRect gives its rectangle in the viewport's coordinates. The row must exist.
void clickRow(QListWidget* list, int row) {
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(row)).center());
}

// Answers for the report with a fixed list of field names, whatever item is asked about. The
// string pointer is left untouched. A test fills names before it runs the dialog, as the field
// lists and the check of a loaded filter depend on them.
struct Fields : ItemReportAccess {
    std::vector<std::string> names;
    std::vector<std::string> fieldNames(ReportItem&, std::string*) override { return names; }
};

// Each test gets a new fixture object, so a set changed by one test is not seen by the next.
// Messages takes over the message handler when it is constructed and gives it back when destroyed;
// the file dialogs are swapped in SetUp and TearDown.
struct LauncherDialogs : ::testing::Test {
    test::Messages messages;
    ScriptedFileDialogs files;
    FileDialogs* oldFiles = nullptr;
    ReportSet set = test::sampleSet();
    // The dialogs in place before are kept, as the scripted ones are a member of this fixture and
    // must not stay installed once it is gone.
    void SetUp() override { oldFiles = setFileDialogs(&files); }
    void TearDown() override { setFileDialogs(oldFiles); }
};

TEST_F(LauncherDialogs, DestinationPdfPrinterPrintsToAFile) {
    // Code 0 is none of the stored destinations, yet the form opens on Printer. After the choices
    // below, OK writes a blank as the code, which goes with an output file.
    set.Items[0].RI_PRINTER = 0;  // read from a set without a destination
    set.Items[0].Printer = "gone";
    // One answer for each click on the select button, taken in order: the first while a plain file
    // is the destination, the second once the PDF printer is selected.
    files.answers = {"/out/first.prn", "/out/report.pdf"};
    // The script has to be queued before the run call, because that call blocks in the dialog's
    // own event loop until it closes. The zero timer behind whenModal fires inside that loop and
    // queues itself again until the named dialog is up. The other tests here are built the same
    // way.
    whenModal("frmDestination", [](QDialog* d) {
        EXPECT_EQ(text(d, "cboDestination"), "Printer");
        EXPECT_FALSE(find<QLineEdit>(d, "txtRI_OUTFILE")->isEnabled());
        pick(d, "cboDestination", 1);
        EXPECT_TRUE(find<QLineEdit>(d, "txtRI_OUTFILE")->isEnabled());
        clickOn(d, "cmdOK");  // Print to File without a file
        EXPECT_TRUE(d->isVisible());
        clickOn(d, "cmdSelectOutputFile");
        EXPECT_EQ(text(d, "txtRI_OUTFILE"), "/out/first.prn");
        auto* printers = find<QListWidget>(d, "lstPrinters");
        ASSERT_EQ(printers->count(), 2);
        // The PDF printer stands in row 0 although the run call names it second, so the rows do
        // not follow the caller's order.
        EXPECT_EQ(printers->item(0)->text(), QStringLiteral("K&Z PDF Export"));
        clickRow(printers, 0);
        // Selecting the PDF printer locks the destination list: its output goes to a file, so
        // Printer can no longer be chosen.
        EXPECT_FALSE(find<QComboBox>(d, "cboDestination")->isEnabled());
        clickOn(d, "cmdSelectOutputFile");
        clickOn(d, "cmdOK");
    });
    EXPECT_TRUE(runDestinationDialog(nullptr, set, {"lp-office", "K&Z PDF Export"}, "/exports"));
    // The first message comes from opening the form, as the item's printer "gone" is not among the
    // two names passed in; the second comes from the OK without a file.
    EXPECT_EQ(messages.texts(),
              (std::vector<std::string>{"Selected printer 'gone' not found",
                                        "Please enter an output file, or select 'Printer' as the destination."}));
    EXPECT_EQ(messages.shown[0].caption, kLauncherCaption);
    ASSERT_EQ(files.asked.size(), 2u);
    // The first chooser starts in the export folder given to the run call. The second is opened
    // with the PDF printer selected and therefore adds pdf to a name typed without an extension.
    EXPECT_EQ(files.asked[0].initialDirectory, "/exports");
    EXPECT_EQ(files.asked[1].defaultExtension, "pdf");
    EXPECT_EQ(files.asked[1].title, "Select Output File");
    EXPECT_EQ(set.Items[0].RI_PRINTER, ' ');
    EXPECT_EQ(set.Items[0].RI_OUTFILE, "/out/report.pdf");
    EXPECT_EQ(set.Items[0].Printer, "K&Z PDF Export");
    EXPECT_TRUE(set.Changed);
}

// Keeps the calls in one list, whichever method was called, so that a test can check their order
// and not only that they happened.
struct RecordedSchedule : ScheduleSwitch {
    std::vector<int> calls;  // 1 on, 0 off, -1 status cleared
    void enableTimer(bool on) override { calls.push_back(on ? 1 : 0); }
    void clearStatus() override { calls.push_back(-1); }
};

// The 40 seconds matter: the form works in whole minutes, so the copied time 10:30 pm means
// 22:30:00, which lies 40 seconds before this clock's now and is refused as past.
struct StillClock : LocalClock {
    LocalDateTime now() const override { return {{2026, 12, 16}, 22, 30, 40}; }
};

TEST_F(LauncherDialogs, TimerRefusesThePastAndSetsTheSchedule) {
    RecordedSchedule schedule;
    StillClock clock;
    whenModal("frmTimer", [](QDialog* d) {
        EXPECT_EQ(text(d, "lblCurrentDateTime"), "12/16/2026 10:30 pm");
        clickOn(d, "cmdCopy");
        EXPECT_EQ(text(d, "txtTimerTime"), "10:30 pm");
        clickOn(d, "cmdOK");  // the copied minute has begun
        EXPECT_TRUE(d->isVisible());
        typeInto(d, "txtTimerTime", "11:30PM");
        // Leaving the box is what rewrites the typed time into the stored form, so "11:30PM"
        // becomes "11:30 pm" only after the Tab.
        QTest::keyClick(find<QWidget>(d, "txtTimerTime"), Qt::Key_Tab);
        EXPECT_EQ(text(d, "txtTimerTime"), "11:30 pm");
        QTest::mouseClick(find<QToolButton>(d, "cmdTimeUp"), Qt::LeftButton);
        EXPECT_EQ(text(d, "txtTimerTime"), "12:30 am");
        EXPECT_EQ(text(d, "txtTimerDate"), "12/16/2026");  // not moved past midnight
        // One hour up from 11:30 pm gave 12:30 am, but still on the 16th, which is 22 hours before
        // the clock's 10:30 pm. Without this step to the 17th the OK below would be refused.
        QTest::mouseClick(find<QToolButton>(d, "cmdDateUp"), Qt::LeftButton);
        clickOn(d, "cmdOK");
    });
    EXPECT_TRUE(runTimerDialog(nullptr, set, schedule, clock));
    EXPECT_EQ(messages.texts(), std::vector<std::string>{"The selected time has already passed."});
    EXPECT_EQ(messages.shown[0].caption, "Timer");
    EXPECT_EQ(set.TimerDate, "12/17/2026");
    EXPECT_EQ(set.TimerTime, "12:30 am");
    // The schedule is switched off twice and then on, so the last call leaves it running with the
    // new time. A call missing or in another order fails the test.
    EXPECT_EQ(schedule.calls, (std::vector<int>{0, 0, 1}));

    // Clear closes the form by itself and counts as accepted: the run returns true without a click
    // on OK, the date is emptied, and clearing the status is the last call made.
    whenModal("frmTimer", [](QDialog* d) { clickOn(d, "cmdClear"); });
    EXPECT_TRUE(runTimerDialog(nullptr, set, schedule, clock));
    EXPECT_TRUE(set.TimerDate.empty());
    EXPECT_EQ(schedule.calls.back(), -1);
}

TEST_F(LauncherDialogs, FileSettingsValidatesThenAsksAboutAMissingFolder) {
    LauncherSettings settings;
    kz::test::TempDir dir;
    // One answer for each message in order: OK to the purge size error, No to the first question
    // about the folder, Yes to the second.
    messages.answers = {kIdOk, kIdNo, kIdYes};
    whenModal("frmFileSettings", [&dir](QDialog* d) {
        // 30000 is not below the log file size the settings start with, so OK is refused; the 100
        // typed next is accepted and stored.
        typeInto(d, "txtAutoPurgeDownTo", "30000");
        clickOn(d, "cmdOK");
        typeInto(d, "txtAutoPurgeDownTo", "100");
        // The blanks around the path are cut by the click on OK, even when the question that
        // follows is answered No: the box already shows the trimmed path while the form is still
        // open.
        typeInto(d, "txtReportSetPath", QString::fromStdString("  " + dir.path().string() + "  "));
        typeInto(d, "txtDataPath", "/no/such/folder");
        // This folder is missing too, yet each OK asks one question, about the data folder. The
        // export path is stored as typed.
        typeInto(d, "txtExportPath", "/no/other");
        clickOn(d, "cmdOK");  // No: stays
        EXPECT_TRUE(d->isVisible());
        EXPECT_EQ(text(d, "txtReportSetPath"), dir.path().string());
        typeInto(d, "cboIndexType", "cdx");
        clickOn(d, "cmdOK");
    });
    // These values belong to the launcher's settings and not to a report set, so an empty set will
    // do, and it must come back without its Changed mark.
    ReportSet none;
    EXPECT_TRUE(runLauncherSettingsDialog(nullptr, settings, none, noItemReportAccess()));
    EXPECT_EQ(messages.texts(),
              (std::vector<std::string>{"Purge size must be less than log file size.",
                                        "Data direcory does not exist.\r\n\r\nClose file settings anyway?",
                                        "Data direcory does not exist.\r\n\r\nClose file settings anyway?"}));
    EXPECT_EQ(settings.ReportSetPath, dir.path().string());
    EXPECT_EQ(settings.ExportPath, "/no/other");
    EXPECT_EQ(settings.AutoPurgeDownTo, 100);
    EXPECT_EQ(settings.IndexType, "cdx");
    EXPECT_EQ(settings.IndexTypeCode, 4);
    EXPECT_FALSE(none.Changed);
}

TEST_F(LauncherDialogs, PagesStoreTheLeadingNumbersAndRefuseOverflowWhole) {
    whenModal("frmPageSettings", [](QDialog* d) {
        EXPECT_EQ(text(d, "txtRI_COPIES"), "");
        // The number at the start counts and the rest is dropped, so "3 copies" is stored as 3.
        typeInto(d, "txtRI_COPIES", "3 copies");
        // 99999999999 is beyond the largest 32-bit integer, 2147483647. OK then shows one message
        // and leaves the form open, with the other boxes still holding what was typed.
        typeInto(d, "txtRI_BEGPAGE", "99999999999");
        typeInto(d, "txtRI_ENDPAGE", "3");
        clickOn(d, "cmdOK");
        EXPECT_TRUE(d->isVisible());
        // Only the faulty box is typed again; the copies and the last page entered before the
        // refusal are stored by the second OK.
        typeInto(d, "txtRI_BEGPAGE", "2");
        clickOn(d, "cmdOK");
    });
    EXPECT_TRUE(runPageSettingsDialog(nullptr, set));
    EXPECT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(set.Items[0].RI_COPIES, 3);
    EXPECT_EQ(set.Items[0].RI_BEGPAGE, 2);
    EXPECT_EQ(set.Items[0].RI_ENDPAGE, 3);
}

TEST_F(LauncherDialogs, ParametersGrowToTenAndCloseUpOnOk) {
    // Nine entries, P0 to P8, leave room for exactly one more, so the first Add succeeds and the
    // second meets the limit of ten.
    for (int i = 0; i < 9; ++i)
        set.Items[0].Parameters[static_cast<std::size_t>(i)] = {"P" + std::to_string(i), std::to_string(i)};
    whenModal("frmParameters", [](QDialog* d) {
        EXPECT_EQ(text(d, "txtParName_8"), "P8");
        clickOn(d, "cmdAdd");
        // The new row takes the focus, so a user can type its name straight after Add.
        EXPECT_TRUE(find<QLineEdit>(d, "txtParName_9")->hasFocus());
        QTest::keyClicks(find<QLineEdit>(d, "txtParName_9"), "Year");
        QTest::keyClicks(find<QLineEdit>(d, "txtParValue_9"), "2026");
        clickOn(d, "cmdAdd");  // the eleventh is refused
        // A name of blanks counts as no name, and OK drops that row and moves the later ones up:
        // P3 goes from place 3 to 2, Year from 9 to 8, and place 9 becomes empty.
        typeInto(d, "txtParName_2", "   ");
        clickOn(d, "cmdOK");
    });
    EXPECT_TRUE(runParametersDialog(nullptr, set));
    EXPECT_EQ(messages.texts(), std::vector<std::string>{"No more than 10 parameters are allowed."});
    EXPECT_EQ(set.Items[0].Parameters[2], (ParameterEntry{"P3", "3"}));
    EXPECT_EQ(set.Items[0].Parameters[8], (ParameterEntry{"Year", "2026"}));
    EXPECT_EQ(set.Items[0].Parameters[9], ParameterEntry{});
}

TEST_F(LauncherDialogs, InstructionsKeepTheirLines) {
    set.Instructions = " Run on Mondays ";
    whenModal("frmInstructions", [](QDialog* d) {
        auto* box = find<QPlainTextEdit>(d, "txtInstructions");
        box->moveCursor(QTextCursor::End);
        QTest::keyClick(box, Qt::Key_Return);  // a line break, not OK
        QTest::keyClicks(box, "then file them");
        EXPECT_TRUE(d->isVisible());
        auto* display = find<QCheckBox>(d, "chkDisplayInstOnOpen");
        // The click goes six pixels from the left edge, onto the check mark. The widget can be
        // wider than its text, and a click in its middle would then miss the part that reacts.
        QTest::mouseClick(display, Qt::LeftButton, {}, QPoint(6, display->height() / 2));
        clickOn(d, "cmdOK");
    });
    EXPECT_TRUE(runInstructionsDialog(nullptr, set));
    // A line break is stored as two bars. The blanks around the old text are gone as well,
    // including the one that stood before the new break.
    EXPECT_EQ(set.Instructions, "Run on Mondays||then file them");
    EXPECT_EQ(set.DisplayInstructions, 'Y');
}

TEST_F(LauncherDialogs, QueryRowsReadBackEditedAndStored) {
    Fields fields;
    fields.names = {"CITY", "QTY", "NAME"};
    set.Items[0].RI_QUERY = 'C';
    // Three terms make rows 1 to 3, and the second carries Not. The two blanks before Not are part
    // of the form that BuildFilterText writes, and the reader must accept them.
    set.Items[0].RI_FILTER = "CITY = \"Paris\" .AND.  Not QTY >= 5 .AND. NAME <> \"\"";
    SavedReportSettings saved;
    whenModal("frmQuery", [](QDialog* d) {
        EXPECT_EQ(d->windowTitle(), QStringLiteral("Query Settings"));
        EXPECT_EQ(text(d, "txtSavedFilter"), "(None)");
        EXPECT_EQ(text(d, "cboFieldList2"), "QTY");
        EXPECT_EQ(text(d, "cboNot2"), "Not");
        EXPECT_EQ(text(d, "txtQueryValue1"), "\"Paris\"");
        // The Not box: the space bar switches it, other keys do nothing.
        auto* negation = find<QComboBox>(d, "cboNot2");
        QTest::keyClick(negation, Qt::Key_Space);
        // Entry 0 is the one without negation. The stored text at the end therefore has QTY >= 5
        // with its Not gone.
        EXPECT_EQ(negation->currentIndex(), 0);
        QTest::keyClick(negation, Qt::Key_N);
        EXPECT_EQ(negation->currentIndex(), 0);
        // Row 1 was read without Not. After the space bar its box has no entry picked, index -1,
        // and the row is stored without Not.
        QTest::keyClick(find<QComboBox>(d, "cboNot1"), Qt::Key_Space);
        EXPECT_EQ(find<QComboBox>(d, "cboNot1")->currentIndex(), -1);
        // Remove the selected third row; add a row and fill it.
        find<QLineEdit>(d, "txtQueryValue3")->setFocus();
        // Putting the focus in a box of a row selects that row, and a selected row is what enables
        // Remove. Once the row is gone nothing is selected, and the button is grey again.
        EXPECT_TRUE(find<QPushButton>(d, "cmdRemoveQuery")->isEnabled());
        clickOn(d, "cmdRemoveQuery");
        EXPECT_FALSE(find<QPushButton>(d, "cmdRemoveQuery")->isEnabled());
        clickOn(d, "cmdAddQuery");
        // The added row takes number 3, freed by the removal, so the same widget names now mean
        // the new row. Entry 2 of the field list is NAME.
        pick(d, "cboFieldList3", 2);
        pick(d, "cboOperators3", 7);  // InList
        QTest::keyClicks(find<QLineEdit>(d, "txtQueryValue3"), "\"A\",\"B\"");
        clickOn(d, "cmdOK");
    });
    EXPECT_TRUE(runQueryDialog(nullptr, set, saved, fields));
    EXPECT_TRUE(messages.shown.empty());
    // InList is written as a function with the field as its first argument and ">0" behind it,
    // while the comparisons keep field, operator and value in line. The removed NAME <> "" leaves
    // nothing behind.
    EXPECT_EQ(set.Items[0].RI_FILTER, "CITY = \"Paris\" .AND. QTY >= 5 .AND. InList(NAME,\"A\",\"B\")>0");
    EXPECT_EQ(set.Items[0].RI_QUERY, 'C');
    EXPECT_EQ(set.Items[0].AdvancedFilter, 0);
}

// A saved query the library could not give back is said as such, not as
// "(None)".
TEST_F(LauncherDialogs, ASavedQueryThatCannotBeShownIsNotNone) {
    Fields fields;
    fields.names = {"CITY"};
    SavedReportSettings saved;
    // With an error set, the saved query's box shows the error's text in brackets, although Filter
    // itself is empty and would otherwise read as none.
    saved.FilterError = "Filter is too complex.  Simplify and try again";
    whenModal("frmQuery", [](QDialog* d) {
        EXPECT_EQ(text(d, "txtSavedFilter"), "(Cannot be shown: Filter is too complex.  Simplify and try again)");
        clickOn(d, "cmdCancel");
    });
    EXPECT_FALSE(runQueryDialog(nullptr, set, saved, fields));
}

TEST_F(LauncherDialogs, QueryOfAnSqlItemNeedsAQueryToOverride) {
    Fields fields;
    fields.names = {"REGION"};
    // Item 1 of the sample set is the SQL item. For it the window is called Filter Settings, and
    // the operator list offers IsNull.
    set.CurrentItem = 1;
    SavedReportSettings saved;
    saved.Filter = "AMOUNT > 5";
    whenModal("frmQuery", [](QDialog* d) {
        EXPECT_EQ(d->windowTitle(), QStringLiteral("Filter Settings"));
        EXPECT_FALSE(find<QWidget>(d, "cmdAddQuery")->isVisible());
        pick(d, "cboFilterUsage", 2);  // Override Saved Filter
        EXPECT_TRUE(find<QWidget>(d, "cmdAddQuery")->isVisible());
        // Overriding with no row at all would leave nothing to filter by, so this OK is refused
        // and the form stays open for the rows added next.
        clickOn(d, "cmdOK");
        clickOn(d, "cmdAddQuery");
        pick(d, "cboFieldList1", 0);
        pick(d, "cboOperators1", 9);  // IsNull
        // IsNull takes no value, so the value box of its row disappears.
        EXPECT_FALSE(find<QLineEdit>(d, "txtQueryValue1")->isVisible());
        // Four more rows make five, enough for the scroll bar to come into use, and it stands at
        // its end so that the newest row is in view. These rows have no field, so they add nothing
        // to the stored "IsNull(REGION)".
        for (int i = 0; i < 4; ++i) clickOn(d, "cmdAddQuery");
        auto* scroll = find<QScrollBar>(d, "vscQueryLines");
        EXPECT_TRUE(scroll->isEnabled());
        EXPECT_EQ(scroll->value(), scroll->maximum());
        clickOn(d, "cmdOK");
    });
    EXPECT_TRUE(runQueryDialog(nullptr, set, saved, fields));
    EXPECT_EQ(
        messages.texts(),
        std::vector<std::string>{"Please provide a query, or select 'Use Saved Query' in the Query Usage list box."});
    EXPECT_EQ(messages.shown[0].type, kMsgError);
    EXPECT_EQ(set.Items[1].RI_FILTER, "IsNull(REGION)");
    EXPECT_EQ(set.Items[1].RI_QUERY, 'O');
}

// The form holds still while a user works in it: the usage list shows its
// whole entry also when the form opens on the advanced text, picking a row
// or leaving none picked keeps the form's width, and an IsNull row's lists
// stand in line with those of the rows above it.
TEST_F(LauncherDialogs, QueryFormHoldsItsShapeWhileRowsArePicked) {
    Fields fields;
    fields.names = {"CITY", "QTY"};
    set.Items[0].RI_QUERY = 'O';
    // This opens the form on the text box instead of the rows. "QTY>5" has no blank, so the row
    // reader could not split it into a field, an operator and a value.
    set.Items[0].AdvancedFilter = 1;
    set.Items[0].RI_FILTER = "QTY>5";
    whenModal("frmQuery", [](QDialog* d) {
        auto* usage = find<QComboBox>(d, "cboFilterUsage");
        EXPECT_EQ(usage->currentText(), QStringLiteral("Override Saved Query"));
        // The measured width of the text is the least the list needs; anything narrower would cut
        // the entry off.
        EXPECT_GE(usage->width(), usage->fontMetrics().horizontalAdvance(usage->currentText()));
        clickOn(d, "cmdCancel");
    });
    EXPECT_FALSE(runQueryDialog(nullptr, set, {}, fields));

    set.CurrentItem = 1;  // an SQL item: its rows offer IsNull
    set.Items[1].RI_QUERY = 'O';
    set.Items[1].RI_FILTER = "CITY = 'Paris'";
    whenModal("frmQuery", [](QDialog* d) {
        const int unpicked = d->width();
        find<QLineEdit>(d, "txtQueryValue1")->setFocus();
        // A layout is redone through posted events, so the width is read only after they have been
        // handled; read earlier, it could still be the old one.
        QApplication::processEvents();
        EXPECT_EQ(d->width(), unpicked);
        clickOn(d, "cmdAddQuery");
        pick(d, "cboFieldList2", 1);
        pick(d, "cboOperators2", 9);  // IsNull
        QApplication::processEvents();
        EXPECT_FALSE(find<QLineEdit>(d, "txtQueryValue2")->isVisible());
        // Hiding the value box frees room in row 2 that a layout could share out among the lists
        // left. Row 1 still has its value box, so its left edges and widths are the measure for
        // each column.
        for (const char* column : {"cboFieldList", "cboNot", "cboOperators"}) {
            const QRect above = find<QComboBox>(d, (std::string(column) + "1").c_str())->geometry();
            const QRect isNull = find<QComboBox>(d, (std::string(column) + "2").c_str())->geometry();
            EXPECT_EQ(isNull.left(), above.left()) << column;
            EXPECT_EQ(isNull.width(), above.width()) << column;
        }
        clickOn(d, "cmdRemoveQuery");
        QApplication::processEvents();
        // Row 2 was the selected one, so after its removal no row is selected, and the width must
        // again be the one measured at the start.
        EXPECT_EQ(d->width(), unpicked);
        clickOn(d, "cmdCancel");
    });
    EXPECT_FALSE(runQueryDialog(nullptr, set, {}, fields));
}

// Rows shown anew (another usage picked, the Advanced box cleared) start
// empty, and OK stores what they then show, not what they held before;
// the form, grown by them, stays in the middle of the screen.
TEST_F(LauncherDialogs, QueryRowsShownAnewStoreWhatTheyShow) {
    Fields fields;
    fields.names = {"CITY", "QTY"};
    // The item keeps a filter text although its usage is the saved query. The form opens without
    // rows, and choosing another usage must not bring this old text back.
    set.Items[0].RI_QUERY = 'S';
    set.Items[0].RI_FILTER = "CITY = \"Paris\"";
    whenModal("frmQuery", [](QDialog* d) {
        EXPECT_FALSE(find<QWidget>(d, "cmdAddQuery")->isVisible());
        pick(d, "cboFilterUsage", 1);  // Combine Queries (AND)
        EXPECT_EQ(text(d, "cboFieldList1"), "");
        EXPECT_EQ(text(d, "txtQueryValue1"), "");
        const QPoint middle = QGuiApplication::primaryScreen()->availableGeometry().center();
        // The tolerance of two pixels, across and down together, allows for the rounding of a
        // middle point when a width or height is even.
        EXPECT_LE((d->geometry().center() - middle).manhattanLength(), 2);
        // The one row shown has no field, and for a combined query that is accepted: the usage
        // becomes C and the filter is stored empty, replacing the old CITY text.
        clickOn(d, "cmdOK");
    });
    EXPECT_TRUE(runQueryDialog(nullptr, set, {}, fields));
    EXPECT_EQ(set.Items[0].RI_QUERY, 'C');
    EXPECT_EQ(set.Items[0].RI_FILTER, "");

    set.Items[0].RI_QUERY = 'O';
    set.Items[0].RI_FILTER = "QTY > 5";
    whenModal("frmQuery", [](QDialog* d) {
        EXPECT_EQ(text(d, "cboFieldList1"), "QTY");
        clickOn(d, "chkAdvanced");
        QTest::keyClicks(find<QPlainTextEdit>(d, "txtAdvancedFilter"), "CITY = 1");
        clickOn(d, "chkAdvanced");  // back to the rows: both are emptied
        EXPECT_EQ(text(d, "cboFieldList1"), "");
        clickOn(d, "chkAdvanced");
        EXPECT_EQ(text(d, "txtAdvancedFilter"), "");
        QTest::keyClicks(find<QPlainTextEdit>(d, "txtAdvancedFilter"), "QTY < 2");
        clickOn(d, "cmdOK");
    });
    EXPECT_TRUE(runQueryDialog(nullptr, set, {}, fields));
    // Only the last typed text is stored. Neither the row QTY > 5 the form opened with nor the
    // CITY = 1 typed before the box was cleared comes back.
    EXPECT_EQ(set.Items[0].RI_FILTER, "QTY < 2");
    EXPECT_EQ(set.Items[0].AdvancedFilter, 1);
}

// The form fits what the usage shows: the rows' room comes and goes with
// them, and the saved query's box is never left floating in empty space.
TEST_F(LauncherDialogs, QueryFormFitsWhatItShows) {
    Fields fields;
    fields.names = {"CITY"};
    whenModal("frmQuery", [](QDialog* d) {
        auto* saved = find<QWidget>(d, "fraSavedQuery");
        const int compact = d->height();
        // The frame may not be taller than its own size hint; more would mean that it had been
        // given the empty room meant for the rows.
        EXPECT_LE(saved->height(), saved->sizeHint().height());
        pick(d, "cboFilterUsage", 2);  // Override Saved Query
        EXPECT_GT(d->height(), compact);
        // Another row is added before going back, so the exact return to the first height shows
        // that hidden rows hold no space.
        clickOn(d, "cmdAddQuery");
        pick(d, "cboFilterUsage", 0);  // Use Saved Query
        EXPECT_EQ(d->height(), compact);
        EXPECT_LE(saved->height(), saved->sizeHint().height());
        clickOn(d, "cmdCancel");
    });
    EXPECT_FALSE(runQueryDialog(nullptr, set, {}, fields));
}

TEST_F(LauncherDialogs, QueryLoadStopsAtAFieldTheReportLacks) {
    Fields fields;
    fields.names = {"CITY"};
    set.Items[0].RI_QUERY = 'O';
    // The second of three terms names a field that is not in the list. Loading reports it and
    // stops there: row 2 exists, but CITY = 3 never becomes row 3.
    set.Items[0].RI_FILTER = "CITY = 1 .AND. GONE = 2 .AND. CITY = 3";
    whenModal("frmQuery", [](QDialog* d) {
        EXPECT_NE(d->findChild<QWidget*>("queryRow2"), nullptr);
        EXPECT_EQ(d->findChild<QWidget*>("queryRow3"), nullptr);
        clickOn(d, "cmdCancel");
    });
    // The copy is taken after the filter has been set, so it holds what the dialog starts from; a
    // load cut short and then cancelled must not shorten the stored text.
    const ReportSet before = set;
    EXPECT_FALSE(runQueryDialog(nullptr, set, {}, fields));
    EXPECT_EQ(messages.texts(), std::vector<std::string>{"The report has no field GONE in Query/Load."});
    EXPECT_TRUE(test::sameSet(before, set));
}

TEST_F(LauncherDialogs, ScopeWithoutUsageKeepsTheBoxesOpen) {
    // A usage code of 0 matches no entry, so the list opens with nothing picked and the boxes stay
    // open for typing. Entry 2 closes them, and entry 1, stored as O, opens them again.
    set.Items[0].RI_SCOPE = 0;
    SavedReportSettings saved;
    saved.LowScope = "1";
    saved.HighScope = "2147483647";
    whenModal("frmScope", [](QDialog* d) {
        EXPECT_EQ(find<QComboBox>(d, "cboScopeUsage")->currentIndex(), -1);
        EXPECT_TRUE(find<QLineEdit>(d, "txtRI_LOSCOPE")->isEnabled());
        // With a saved range from 1 to 2147483647 the low end shows as dashes and not as the
        // number 1.
        EXPECT_EQ(text(d, "txtReportLoScope"), "---");
        pick(d, "cboScopeUsage", 2);
        EXPECT_FALSE(find<QLineEdit>(d, "txtRI_LOSCOPE")->isEnabled());
        pick(d, "cboScopeUsage", 1);
        typeInto(d, "txtRI_LOSCOPE", "A");
        // The blank at the end is part of the scope value and must be stored with it, unlike the
        // paths of the file settings, whose outer blanks are cut.
        typeInto(d, "txtRI_HISCOPE", "M ");
        clickOn(d, "cmdOK");
    });
    EXPECT_TRUE(runScopeDialog(nullptr, set, saved));
    EXPECT_EQ(set.Items[0].RI_SCOPE, 'O');
    EXPECT_EQ(set.Items[0].RI_HISCOPE, "M ");
}

TEST_F(LauncherDialogs, MasterTableNeedsAnIndexTypeForATag) {
    SavedReportSettings saved;
    saved.MasterTable = "/data/orders.dbf";
    LauncherSettings settings;
    settings.DataPath = "/data";
    files.answers = {"/other/orders2.dbf", "/other/ORDERS2.CDX"};
    whenModal("frmMasterInfo", [](QDialog* d) {
        EXPECT_EQ(text(d, "txtSavedMasterInfo"), "Master Table = /data/orders.dbf\nIndex = ");
        clickOn(d, "cmdSelectMaster");
        clickOn(d, "cmdSelectMIndex");
        // A tag is now given without an index type, so the OK that follows is refused. Choosing
        // the date type, stored as D, lets the next one pass.
        QTest::keyClicks(find<QLineEdit>(d, "txtMasterIndexTag"), "BYDATE");
        clickOn(d, "cmdOK");
        auto* date = find<QRadioButton>(d, "optIndexType_2");
        QTest::mouseClick(date, Qt::LeftButton, {}, QPoint(6, date->height() / 2));
        EXPECT_TRUE(find<QRadioButton>(d, "optIndexType_2")->isChecked());
        clickOn(d, "cmdOK");
        // If the second OK was refused after all, this ends the dialog, so that the run call
        // returns and the test fails instead of waiting for ever.
        if (d->isVisible()) d->reject();
    });
    EXPECT_TRUE(runMasterInfoDialog(nullptr, set, saved, settings));
    EXPECT_EQ(messages.texts(), std::vector<std::string>{"Please select an index type."});
    EXPECT_EQ(files.asked[0].initialDirectory, "/data");
    // The index chooser starts in the folder of the table just chosen and no longer in the data
    // path of the settings.
    EXPECT_EQ(files.asked[1].initialDirectory, "/other");
    EXPECT_EQ(set.Items[0].RI_MASTER, "/other/orders2.dbf");
    EXPECT_EQ(set.Items[0].MasterIndex, "ORDERS2.CDX");  // chosen in the folder the dialog started in
    EXPECT_EQ(set.Items[0].MasterIndexTag, "BYDATE");
    EXPECT_EQ(set.Items[0].MasterIndexType, 'D');
}

// Opened again on an item with a compound index, the index file dialog
// starts on the default index type's entry, not on the item's kind.
TEST_F(LauncherDialogs, MasterIndexDialogStartsOnTheDefaultIndexType) {
    set.Items[0].MasterIndex = "/data/orders.cdx";
    set.Items[0].MasterIndexType = 'C';
    LauncherSettings settings;  // NDX, the fourth entry
    // The real file dialogs replace the scripted ones here, as the filter a dialog starts on can
    // be read only from an actual QFileDialog.
    ui::QtFileDialogs dialogs({});
    setFileDialogs(&dialogs);
    ui::TestHook hook;
    QString started;
    whenModal("frmMasterInfo", [&started](QDialog* d) {
        // The click below blocks until the file dialog has closed, so the look at it is queued
        // first and runs inside that dialog's event loop.
        QTimer::singleShot(0, [&started] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* f = qobject_cast<QFileDialog*>(w); f && f->isVisible()) started = f->selectedNameFilter();
        });
        clickOn(d, "cmdSelectMIndex");  // cancelled by the hook
        clickOn(d, "cmdCancel");
    });
    EXPECT_FALSE(runMasterInfoDialog(nullptr, set, {}, settings));
    // The scripted dialogs go back in before the local object ends, as the installed pointer would
    // otherwise outlive what it points to. TearDown then restores the ones from before the test.
    setFileDialogs(&files);
    EXPECT_TRUE(started.startsWith("dBase individual")) << started.toStdString();
}

// The launcher's boxes offer no help: OK alone where they inform, and the
// icon the launcher chose where it is not the type's own.
TEST_F(LauncherDialogs, LauncherBoxesHaveNoHelpButton) {
    // The real message boxes take the place of the fixture's recorder, which is given no buttons
    // or icon. The hook answers the boxes and lists them for the check at the end.
    ui::installMessageHandler([] { return nullptr; }, [] { return std::string(kLauncherCaption); });
    ui::TestHook hook;
    set.Items[0].RI_PRINTER = 'X';
    whenModal("frmDestination", [](QDialog* d) {
        clickOn(d, "cmdOK");  // no output file
        clickOn(d, "cmdCancel");
    });
    EXPECT_FALSE(runDestinationDialog(nullptr, set, {}, ""));
    LauncherSettings settings;
    whenModal("frmFileSettings", [](QDialog* d) {
        // The word is not a number, so the first OK is refused. After the limit is corrected, the
        // missing folder is the one thing left to ask about.
        typeInto(d, "txtAutoPurgeLimit", "many");
        clickOn(d, "cmdOK");
        typeInto(d, "txtAutoPurgeLimit", "30000");
        typeInto(d, "txtDataPath", "/no/such/folder");
        clickOn(d, "cmdOK");  // the question's default, Yes, closes
    });
    ReportSet none;
    EXPECT_TRUE(runLauncherSettingsDialog(nullptr, settings, none, noItemReportAccess()));
    struct Box {
        std::string text;
        std::vector<int> buttons;
        bool icon;
        int iconType;
        bool operator==(const Box&) const = default;
    };
    std::vector<Box> boxes;
    // The hook also lists windows of other kinds, so only the message boxes are kept, in the order
    // they were shown.
    for (const ui::ShownWindow& w : hook.shown())
        if (w.kind == ui::ShownWindow::Message) boxes.push_back({w.text, w.buttons, w.icon, w.iconType});
    // The second box has no icon, but its icon type is compared all the same. The third asks Yes
    // or No and still carries the information icon.
    const std::vector<Box> expected = {
        {"Please enter an output file, or select 'Printer' as the destination.", {kIdOk}, true, kMsgWarning},
        {"Numeric value required.", {kIdOk}, false, kMsgInformation},
        {"Data direcory does not exist.\r\n\r\nClose file settings anyway?", {kIdYes, kIdNo}, true, kMsgInformation},
    };
    // Both lists are read with one index below, so a different length has to end the test here.
    ASSERT_EQ(boxes.size(), expected.size());
    for (std::size_t i = 0; i < boxes.size(); ++i) EXPECT_TRUE(boxes[i] == expected[i]) << boxes[i].text;
}

TEST_F(LauncherDialogs, RelationsEditedThroughTheEditDialog) {
    SavedReportSettings saved;
    saved.Relations = {{"CUST", "/d/cust.dbf", "/d/cust.cdx", "ID"}, {"PROD", "/d/prod.dbf", "/d/prod.ndx", ""}};
    // GONE is not among the report's relations, so it is dropped with a message when the form
    // opens. PROD then moves from place 1 to 0, and CUST, first set in this dialog, follows at
    // place 1.
    set.Items[0].Relations[0] = {"GONE", "/x/g.dbf", "", ""};
    set.Items[0].Relations[1] = {"PROD", "/y/prod.dbf", "/y/prod.ndx", ""};
    files.answers = {"/z/cust2.dbf", "/z/cust2.CDX"};
    whenModal("frmRelations", [](QDialog* d) {
        auto* aliases = find<QListWidget>(d, "lstRelationAliases");
        EXPECT_EQ(find<QListWidget>(d, "lstRelationFiles")->item(1)->text(), QStringLiteral("prod.dbf"));
        EXPECT_FALSE(find<QPushButton>(d, "cmdEdit")->isEnabled());
        clickRow(aliases, 0);
        // The item sets nothing for CUST yet, so the saved relation is shown. Table and index are
        // joined by a slash, and the index path begins with one of its own, hence the two in a
        // row.
        EXPECT_EQ(text(d, "txtSelectedRelation"), "Saved relation: /d/cust.dbf//d/cust.cdx  Tag=ID");
        // The script for the second dialog is queued before the click on Edit, because that click
        // does not return until the second dialog has closed.
        whenModal("frmRelationEdit", [](QDialog* e) {
            EXPECT_EQ(text(e, "lblAlias"), "CUST");
            clickOn(e, "cmdSelectRelationTable");
            clickOn(e, "cmdSelectRelationIndex");
            QTest::keyClicks(find<QLineEdit>(e, "txtRelationTag"), "NAME");
            clickOn(e, "cmdOK");
        });
        clickOn(d, "cmdEdit");
        // Once an edit has been accepted, Cancel is no longer offered, and the form is left with
        // OK.
        EXPECT_FALSE(find<QPushButton>(d, "cmdCancel")->isEnabled());
        EXPECT_EQ(find<QListWidget>(d, "lstRelationIndexes")->item(0)->text(), QStringLiteral("cust2.CDX / NAME"));
        clickOn(d, "cmdOK");
    });
    EXPECT_TRUE(runRelationsDialog(nullptr, set, saved, LauncherSettings{}));
    EXPECT_EQ(messages.texts(), std::vector<std::string>{"Relation alias no longer found in report: GONE\r\n\r\n"
                                                         "Removing this relation setting."});
    EXPECT_EQ(set.Items[0].Relations[0], (RelationEntry{"PROD", "/y/prod.dbf", "/y/prod.ndx", ""}));
    EXPECT_EQ(set.Items[0].Relations[1], (RelationEntry{"CUST", "/z/cust2.dbf", "/z/cust2.CDX", "NAME"}));
    EXPECT_EQ(set.Items[0].Relations[2], RelationEntry{});
}

// The run-time library's choosers: what a cancelled or empty chooser gives
// leaves the box as it was; a name chosen replaces it.
TEST_F(LauncherDialogs, AChooserThatGivesNoNameKeepsTheBox) {
    // Both choosers give back the same name, which the script changes while a dialog is open. An
    // empty name plays the cancelled chooser.
    struct Chooser : ItemReportAccess {
        std::string name;
        ReportAnswer chooseDataSource(ReportItem&) override { return {name, ""}; }
        std::string chooseTable(ReportItem&, const std::string&, const std::string&) override { return name; }
    } chooser;
    SavedReportSettings saved;
    LauncherSettings settings;
    settings.DefaultDataSource = "Sales";
    set.CurrentItem = 1;
    set.Items[1].DataSource = "Sales";
    set.Items[1].RI_MASTER = "orders_2026";
    struct Case {
        const char* form;
        const char* button;
        const char* box;
        std::string before;
        std::function<bool()> run;
    };
    const Case cases[] = {
        {"frmDataSource", "cmdDataSource", "txtDataSource", "Sales",
         [&] { return runDataSourceDialog(nullptr, set, saved, chooser); }},
        {"frmMasterInfoSQL", "cmdSelectMaster", "txtMasterTable", "orders_2026",
         [&] { return runMasterInfoSqlDialog(nullptr, set, saved, chooser); }},
        {"frmFileSettings", "cmdDataSource", "txtDataSource", "Sales",
         [&] { return runLauncherSettingsDialog(nullptr, settings, set, chooser); }},
    };
    for (const Case& c : cases) {
        // The script refers to the loop's case, which is sound because run returns only after the
        // script has closed the dialog, still within the same round.
        whenModal(c.form, [&](QDialog* d) {
            chooser.name.clear();
            clickOn(d, c.button);
            EXPECT_EQ(text(d, c.box), c.before) << c.form;
            chooser.name = "Chosen";
            clickOn(d, c.button);
            EXPECT_EQ(text(d, c.box), "Chosen") << c.form;
            // The form is cancelled so that "Chosen" does not reach the set or the settings, which
            // the following cases share.
            clickOn(d, "cmdCancel");
        });
        c.run();
    }
}

// Every item dialog run on the set, with what the dialogs need besides.
struct EveryForm : LauncherDialogs {
    Fields fields;
    SavedReportSettings saved;
    LauncherSettings settings;
    RecordedSchedule schedule;
    // The item number picks the kind of item a form is run on: 0 is the Xbase item, 1 the SQL item
    // used for the joins, the data source and the SQL master table.
    struct Case {
        const char* form;
        int item;
        std::function<bool()> run;
    };
    std::vector<Case> cases;
    void SetUp() override {
        // The base SetUp has to run as well, as it puts the scripted file dialogs in place and
        // remembers those that the inherited TearDown restores.
        LauncherDialogs::SetUp();
        fields.names = {"CITY"};
        saved.MasterTable = "/d/orders.dbf";
        saved.Relations = {{"CUST", "/d/cust.dbf", "", ""}};
        saved.Joins = {{"C", "customers"}};
        // The functions refer to the fixture's members and hold no copies, so a change of the
        // current item made just before a run is what the dialog sees.
        cases = {
            {"frmDestination", 0, [&] { return runDestinationDialog(nullptr, set, {"lp"}, ""); }},
            {"frmTimer", 0, [&] { return runTimerDialog(nullptr, set, schedule); }},
            {"frmPageSettings", 0, [&] { return runPageSettingsDialog(nullptr, set); }},
            {"frmParameters", 0, [&] { return runParametersDialog(nullptr, set); }},
            {"frmCopyScope", 0, [&] { return runCopyScopeDialog(nullptr, set, saved, noItemReportAccess()); }},
            {"frmCopyParameters", 0, [&] { return runCopyParametersDialog(nullptr, set); }},
            {"frmInstructions", 0, [&] { return runInstructionsDialog(nullptr, set); }},
            {"frmQuery", 0, [&] { return runQueryDialog(nullptr, set, saved, fields); }},
            {"frmScope", 0, [&] { return runScopeDialog(nullptr, set, saved); }},
            {"frmMasterInfo", 0, [&] { return runMasterInfoDialog(nullptr, set, saved, settings); }},
            {"frmMasterInfoSQL", 1, [&] { return runMasterInfoSqlDialog(nullptr, set, saved, noItemReportAccess()); }},
            {"frmRelations", 0, [&] { return runRelationsDialog(nullptr, set, saved, settings); }},
            {"frmJoins", 1, [&] { return runJoinsDialog(nullptr, set, saved, noItemReportAccess()); }},
            {"frmDataSource", 1, [&] { return runDataSourceDialog(nullptr, set, saved, noItemReportAccess()); }},
        };
    }
};

// Cancel of every dialog leaves the set as it was, whatever was typed.
TEST_F(EveryForm, CancelChangesNothing) {
    for (const Case& c : cases) {
        set.CurrentItem = c.item;
        // Copied anew for each form and after the current item is set, so a difference found below
        // belongs to the form just run.
        const ReportSet before = set;
        whenModal(c.form, [](QDialog* d) {
            // Type into every box there is, then cancel.
            for (QLineEdit* e : d->findChildren<QLineEdit*>())
                if (e->isEnabled() && e->isVisible() && !e->isReadOnly()) QTest::keyClicks(e, "x");
            clickOn(d, "cmdCancel");
        });
        EXPECT_FALSE(c.run()) << c.form;
        EXPECT_TRUE(test::sameSet(before, set)) << c.form;
    }
}

// The boxes that only show (the report's saved settings, a path that "..."
// fills) are grey and out of the keyboard's way: the form starts on a
// control that changes something, and the Tab key never stops on them.
TEST_F(EveryForm, TheKeyboardPassesOverBoxesThatOnlyShow) {
    // The focus can sit on an inner part of a box, so the search climbs through the parents, and
    // the nearest line box or text area decides. A widget inside neither counts as one that can be
    // changed.
    const auto readOnly = [](const QWidget* w) {
        for (; w != nullptr; w = w->parentWidget()) {
            if (const auto* e = qobject_cast<const QLineEdit*>(w)) return e->isReadOnly();
            if (const auto* p = qobject_cast<const QPlainTextEdit*>(w)) return p->isReadOnly();
        }
        return false;
    };
    for (const Case& c : cases) {
        set.CurrentItem = c.item;
        whenModal(c.form, [&](QDialog* d) {
            for (QLineEdit* e : d->findChildren<QLineEdit*>()) {
                if (e->isReadOnly()) {
                    EXPECT_NE(e->palette().color(QPalette::Base), QColor(Qt::white))
                        << c.form << " " << e->objectName().toStdString();
                }
            }
            // The check comes before the key, so round 0 tests the control the form opens on and
            // the later rounds test where each Tab led.
            for (int i = 0; i < 20; ++i) {
                QWidget* now = QApplication::focusWidget();
                ASSERT_NE(now, nullptr) << c.form;
                EXPECT_FALSE(readOnly(now))
                    << c.form << " " << now->objectName().toStdString() << " after " << i << " Tabs";
                QTest::keyClick(now, Qt::Key_Tab);
            }
            d->reject();
        });
        c.run();
    }
}

// In every form, Alt and a letter reaches one control only.
TEST_F(EveryForm, EachAltKeyReachesOneControl) {
    // Gives the letter after the first ampersand in lower case, so "&Copy" and "&copy" both give
    // c. A text without an ampersand, or with one at its very end, gives the null character.
    const auto keyOf = [](const QString& text) {
        const qsizetype at = text.indexOf(QLatin1Char('&'));
        return at >= 0 && at + 1 < text.size() ? text.at(at + 1).toLower() : QChar();
    };
    for (const Case& c : cases) {
        set.CurrentItem = c.item;
        whenModal(c.form, [&](QDialog* d) {
            std::map<QChar, std::vector<std::string>> owners;
            for (QAbstractButton* b : d->findChildren<QAbstractButton*>())
                owners[keyOf(b->text())].push_back(b->text().toStdString());
            // A label takes an Alt key only on behalf of its buddy, the control it passes the
            // focus to, so labels without one are left out.
            for (QLabel* l : d->findChildren<QLabel*>())
                if (l->buddy() != nullptr) owners[keyOf(l->text())].push_back(l->text().toStdString());
            // The null character has gathered all texts without an Alt key; left in, they would
            // count as a clash.
            owners.erase(QChar());
            for (const auto& [key, texts] : owners)
                EXPECT_EQ(texts.size(), 1u) << c.form << ": " << texts.front() << ", " << texts.back();
            d->reject();
        });
        c.run();
    }
}

TEST_F(LauncherDialogs, AboutShowsTheProduct) {
    whenModal("frmAbout", [](QDialog* d) {
        EXPECT_EQ(d->windowTitle(), QStringLiteral("About Batchstart Launcher"));
        EXPECT_EQ(text(d, "lblApplication"), "Batchstart Launcher");
        // Finding the word at position 0 means that the text starts with it; the number behind it
        // is left open.
        EXPECT_EQ(text(d, "lblVersion").rfind("Version ", 0), 0u);
        EXPECT_EQ(d->findChild<QLabel*>("lblPlatform")->text(), QString::fromUtf8("For K&Z\u00AE 10.0"));
        // Every label shows its whole text inside the box.
        for (const char* name : {"lblApplication", "lblVersion", "lblPlatform", "lblNotice"}) {
            auto* label = d->findChild<QLabel*>(name);
            EXPECT_FALSE(label->text().isEmpty()) << name;
            // The height a wrapped label needs depends on the width it was given, so it is asked
            // for at that width. A label on one line needs its size hint both ways.
            const QSize needed =
                label->wordWrap() ? QSize(label->width(), label->heightForWidth(label->width())) : label->sizeHint();
            EXPECT_GE(label->height(), needed.height()) << name;
            EXPECT_GE(label->width(), label->wordWrap() ? label->minimumSizeHint().width() : needed.width()) << name;
            // A label's position is relative to its parent, so it is converted to the dialog's
            // coordinates before the two rectangles are compared.
            EXPECT_TRUE(d->rect().contains(QRect(label->mapTo(d, QPoint(0, 0)), label->size()))) << name;
        }
        EXPECT_EQ(text(d, "lblNotice"), launcherAboutInfo().notice);
        // The Return key closes the box, which lets the blocking run call below come back.
        QTest::keyClick(d, Qt::Key_Return);
    });
    runAboutDialog(nullptr);
}

TEST_F(LauncherDialogs, TheSplashShowsThenClosesAndHandsOverWithoutEndingTheProgram) {
    bool done = false;
    // This call returns at once, with the window still up. The guarded pointer turns null when the
    // dialog is deleted, which is how the end of the test can tell that it is gone.
    QPointer<QDialog> splash = showLauncherSplash([&done] { done = true; });
    ASSERT_TRUE(splash);
    EXPECT_TRUE(splash->isVisible());
    // Without this setting, closing the splash while no other window is open could end the
    // application before the launcher's own window appears.
    EXPECT_FALSE(splash->testAttribute(Qt::WA_QuitOnClose));
    EXPECT_EQ(text(splash, "lblApplication"), "Batchstart Launcher");
    EXPECT_FALSE(done);
    // The wait runs the event loop, which the splash needs in order to close, and gives up after
    // ten seconds. The deletion is waited for separately, as it may come later than the callback.
    EXPECT_TRUE(QTest::qWaitFor([&] { return done; }, 10000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return splash.isNull(); }, 10000));
}

}  // namespace
}  // namespace kz::launcher
