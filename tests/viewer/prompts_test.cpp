// The viewer's prompts as real dialogs on Qt's offscreen platform: what
// they show, what they store in the run, and where they stand.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QTimer>

#include "platform/ui/message_dialog.h"
#include "platform/ui/template_dialog.h"
#include "platform/ui/test_hook.h"
#include "tests/viewer/viewer_fakes.h"
#include "viewer/run_prompts.h"
#include "tests/support/test_support.h"

namespace kz::test {
namespace {

using namespace kz::viewer;

// Runs the viewer's prompts as real dialogs and checks both what they show and what they leave in
// the run. A script queued on the TestHook reads the labels and presses buttons while the prompt
// function blocks; the test then looks at its return value and at the RunValues or string passed
// in. The scope prompt also draws on a fake report service, which supplies the index's key type,
// order and limits. The placement tests at the end use no fixture and check where dialogs and
// message boxes stand on the screen.
class Prompts : public ::testing::Test {
protected:
    void SetUp() override {
        ui::addTemplateFolder((std::filesystem::path(kz::test::sourceFolder()) / "resources" / "ui").string());
        previous_ = setDialogHandler(nullptr);
        ui::installDialogHandler([] { return nullptr; });
    }
    void TearDown() override { setDialogHandler(previous_); }
    static QWidget* item(DialogHost& h, int id) {
        return ui::dialogItem(dynamic_cast<ui::QtDialogHost&>(h).dialog(), id);
    }
    // Works through the live widget, so the dialog's own handling of the button runs. An item that
    // isn't a button is passed over without an error.
    static void click(DialogHost& h, int id) {
        if (auto* b = qobject_cast<QAbstractButton*>(item(h, id))) b->click();
    }
    DialogHandler previous_;
    ui::TestHook hook_;
};

TEST_F(Prompts, DestinationDefaultsToTheScreen) {
    RunValues run;
    run.windowTitle = "Nightly";
    hook_.answerDialog([](DialogHost& h) {
        click(h, kIdDlgOk);
        return kIdDlgOk;
    });
    // The run's window title takes precedence over the report name "SALES" in the caption, hence
    // "Nightly" below.
    EXPECT_TRUE(promptDestination(run, promptCaption(run, "SALES")));
    EXPECT_EQ(run.destination, kDestScreen);
    EXPECT_EQ(hook_.shown().at(0).caption, "Nightly");
    // Export, then Cancel: the choice stays in the run, the prompt counts as cancelled.
    hook_.answerDialog([](DialogHost& h) {
        click(h, kIdDestExport);
        click(h, kIdDlgCancel);
        return kIdDlgCancel;
    });
    EXPECT_FALSE(promptDestination(run, "SALES"));
    EXPECT_EQ(run.destination, kDestExportDialog);
}

TEST_F(Prompts, ValuePromptLabelAndLength) {
    std::string answer = "old";
    std::string label;
    int maxLength = 0;
    hook_.answerDialog([&](DialogHost& h) {
        label = h.itemText(kParamLabel);
        maxLength = qobject_cast<QLineEdit*>(item(h, kParamEdit))->maxLength();
        // Typed keys stop at the limit.
        auto* edit = qobject_cast<QLineEdit*>(item(h, kParamEdit));
        // Fourteen characters go in and ten stay. The result holds nothing of the earlier "old",
        // so what is typed takes its place instead of being added to it.
        edit->insert("12345678901234");
        click(h, kIdDlgOk);
        return kIdDlgOk;
    });
    // A leading "?" makes the rest of the name the label as it stands. A name without it, such as
    // CUSTNO further down, is put into "Enter value for ...".
    EXPECT_TRUE(promptValue("SALES", "?Customer number", &answer, 10));
    EXPECT_EQ(label, "Customer number");
    EXPECT_EQ(maxLength, 10);
    EXPECT_EQ(answer, "1234567890");
    hook_.answerDialog([&](DialogHost& h) {
        label = h.itemText(kParamLabel);
        click(h, kIdDlgCancel);
        return kIdDlgCancel;
    });
    EXPECT_FALSE(promptValue("SALES", "CUSTNO", &answer, 254));
    EXPECT_EQ(label, "Enter value for CUSTNO");
    // The cancelled prompt leaves the caller's string as the first one set it.
    EXPECT_EQ(answer, "1234567890");
}

TEST_F(Prompts, ScopeLabelsHintsAndValues) {
    FakeReportService reports;
    // A descending date index with a low limit but no high one: the two ends need different labels
    // and different states.
    reports.master.hasIndex = true;
    reports.master.keyType = 'D';
    reports.master.descending = true;
    reports.master.lowScope = "01/05/26";
    reports.master.datePicture = "MM/dd/yy";
    RunValues run;
    std::string first, second, hint;
    // Both flags start at the opposite of what is expected, so the checks fail if the script never
    // runs.
    bool lowEditEnabled = false, highEditEnabled = true;
    hook_.answerDialog([&](DialogHost& h) {
        first = h.itemText(kScopeLowLimit);
        second = h.itemText(kScopeHighLimit);
        hint = h.itemText(kScopeHint);
        lowEditEnabled = item(h, kScopeLowEdit)->isEnabled();
        highEditEnabled = item(h, kScopeHighEdit)->isEnabled();
        click(h, kIdDlgOk);
        return kIdDlgOk;
    });
    EXPECT_TRUE(promptScope(run, reports, "SALES"));
    EXPECT_EQ(first, "&End of Table");  // a descending index swaps the ends
    EXPECT_EQ(second, "&Beginning of Table");
    EXPECT_EQ(hint, "Enter date scope values MM/dd/yy.  Scope is in descending order.");
    // The low limit the service supplies opens its edit field for input; the high end has no value
    // and its field stays disabled.
    EXPECT_TRUE(lowEditEnabled);
    EXPECT_FALSE(highEditEnabled);
    EXPECT_EQ(run.scopeLetter, 'O');
    // "01/05/26" has eight characters under the picture MM/dd/yy and comes back with ten. The test
    // fixes the month and day but not the century chosen.
    EXPECT_EQ(run.lowScope.size(), 10u);  // the year widened to four digits
    EXPECT_EQ(run.lowScope.substr(0, 6), "01/05/");

    // Without a master index both ends stay at the table's limits.
    FakeReportService plain;
    // Starts as true and is cleared inside the script, so a script that never runs can't pass for
    // four disabled controls.
    bool anyEnabled = true;
    hook_.answerDialog([&](DialogHost& h) {
        anyEnabled = false;
        for (int id : {kScopeLowLimit, kScopeLowValue, kScopeHighLimit, kScopeHighValue})
            anyEnabled |= item(h, id)->isEnabled();
        first = h.itemText(kScopeLowLimit);
        click(h, kIdDlgCancel);
        return kIdDlgCancel;
    });
    RunValues untouched;
    EXPECT_FALSE(promptScope(untouched, plain, "SALES"));
    EXPECT_FALSE(anyEnabled);
    EXPECT_EQ(first, "&Beginning of Table");
    // The cancelled prompt leaves the letter at 'S'; the accepted one above set 'O'.
    EXPECT_EQ(untouched.scopeLetter, 'S');
}

TEST_F(Prompts, HintsByKeyType) {
    // The picture matters to date keys; numeric and character keys get by with an empty one.
    EXPECT_EQ(scopeHint('N', false, ""), "Enter numeric scope values.  Scope is in ascending order.");
    EXPECT_EQ(scopeHint('C', false, ""), "Enter alphanumeric scope values.  Scope is in ascending order.");
    EXPECT_EQ(scopeHint('A', false, "M/d/yy"),
              "Enter date/time scope M/d/yy hh:mm:ss; seconds and am/pm are optional.  Scope is in ascending order.");
}

TEST_F(Prompts, TestPatternButtons) {
    // The prompt answers the id of the button itself, so Print can be told from OK. The cast gives
    // the braced list a single element type, which the loop needs.
    for (int button : {kIdDlgOk, kIdDlgCancel, static_cast<int>(kTestPrint)}) {
        hook_.answerDialog([button](DialogHost& h) {
            click(h, button);
            return button;
        });
        EXPECT_EQ(promptTestPattern(), button);
    }
    EXPECT_EQ(hook_.shown().back().caption, "Test Pattern");
}

TEST(DialogPlacement, CentredOnTheScreenOnAnEightPixelGrid) {
    // Across, (1024 - 300) / 2 is 362 and becomes 360, a multiple of 8. Down, (768 - 200) / 2 is
    // 284 and is kept as it is.
    const DialogPosition p = screenCentredPosition(1024, 768, 300, 200);
    EXPECT_EQ(p.x, 360);
    EXPECT_EQ(p.y, 284);
    // A dialog as wide as the screen starts at its left edge.
    EXPECT_EQ(screenCentredPosition(800, 600, 800, 600).x, 0);
}

// A run's message box stands where the viewer's dialogs stand, in the
// middle of the screen, not over the hidden main window.
TEST(DialogPlacement, MessageBoxesStandAsTheDialogsDo) {
    ui::TestHook hook;
    QWidget frame;
    // A small frame in the corner keeps its centre well away from the middle of the screen, so the
    // two placements can't be mistaken for each other.
    frame.setGeometry(0, 0, 200, 100);
    QRect shown;
    // Must be called before messageDialog(), which blocks: the timer fires inside the box's event
    // loop and notes the frame of the visible dialog in shown.
    const auto watch = [&shown] {
        QTimer::singleShot(0, [&shown] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible()) shown = d->frameGeometry();
        });
    };
    // Switched on for this one box and off again straight after, because the setting isn't tied to
    // the box and would also move the second one.
    ui::setDialogsCentredOnScreen(true);
    watch();
    ui::messageDialog(&frame, kMsgError, "Invalid control file record number: 9", "K&Z Xbase");
    ui::setDialogsCentredOnScreen(false);
    // The box settles its height once shown: a few pixels off the grid's
    // place, never over the frame in the corner.
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // Worked out from the size the box really had, since that depends on its text and font.
    const DialogPosition p = screenCentredPosition(screen.width(), screen.height(), shown.width(), shown.height());
    EXPECT_LE((shown.topLeft() - screen.topLeft() - QPoint(p.x, p.y)).manhattanLength(), 4);
    // The designers' boxes stay over their main window.
    watch();
    // The same box with the setting off; watch() has been called again, so shown now holds this
    // box's place.
    ui::messageDialog(&frame, kMsgError, "Invalid control file record number: 9", "K&Z Xbase");
    EXPECT_NEAR(shown.center().x(), frame.frameGeometry().center().x(), 4);
}

}  // namespace
}  // namespace kz::test
