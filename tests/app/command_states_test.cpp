// Every menu item and button of the designer against the real design view
// of a saved report: enabled exactly when its command can act with no
// report, with the report open, with a field selected and while a real
// preview reads the report, when only the frame's own commands act and
// neither the view nor a close touches the report.
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QApplication>
#include <QTimer>
#include <QToolBar>
#include <filesystem>
#include <array>
#include <map>
#include <set>

#include "app/format_bar.h"
#include "app/frame_commands.h"
#include "app/kz_app.h"
#include "app/main_frame.h"
#include "app/preview_window.h"
#include "design/design_commands.h"
#include "design/view/design_view.h"
#include "document/kz_doc.h"
#include "platform/ui/test_hook.h"
#include "tests/app/app_fixture.h"
#include "tests/app/orders_designer_test.h"
#include "tests/document/saved_instant_report.h"

namespace {

using kz::design::DesignView;

enum State { NoReport, ReportOpen, FieldSelected, Previewing, kStates };

// Every command of the menus and both bars.
std::set<int> everyCommand() {
    std::set<int> ids;
    for (const kz::MenuDefinition& menu : kz::designerMenus())
        for (const kz::MenuEntry& e : menu.entries)
            if (e.id != 0) ids.insert(e.id);
    for (const auto* slots : {&kz::mainToolbarSlots(), &kz::formatBarSlots()})
        for (const kz::ToolbarSlot& s : *slots)
            if (s.id != 0) ids.insert(s.id);
    return ids;
}

kz::PreviewWindow* openPreview() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* p = dynamic_cast<kz::PreviewWindow*>(w); p && p->isVisible()) return p;
    return nullptr;
}

class CommandStates : public kz::test::OrdersDesignerTest {
protected:
    void selectFirstField() {
        const auto& objects = view->session().layout().objects();
        for (int i = 0; i < static_cast<int>(objects.size()); ++i) {
            if (objects[static_cast<std::size_t>(i)].run.kind != kz::run::ObjectKind::Field) continue;
            while (view->session().current() != i) view->runCommand(kz::design::kKeyTab);
            return;
        }
        FAIL() << "no field on the layout";
    }
    void record(State state) {
        frame->UpdateCommandStates();
        std::set<int> ids = everyCommand();
        ids.insert(kz::cmd::kRecentFirst);
        for (int id : ids) {
            QAction* a = frame->commandAction(id);
            ASSERT_NE(a, nullptr) << id;
            seen[id][state] = a->isEnabled();
        }
    }

    std::map<int, std::array<bool, kStates>> seen;
};

TEST_F(CommandStates, EveryCommandIsEnabledExactlyWhenItCanAct) {
    record(NoReport);
    ASSERT_NO_FATAL_FAILURE(open());
    record(ReportOpen);
    ASSERT_NO_FATAL_FAILURE(selectFirstField());
    record(FieldSelected);

    // A real preview: while its window is up, the states are read and the
    // report is pushed at from the frame.
    bool previewSeen = false;
    bool viewTakesInput = true;
    std::function<void()> whilePreviewing = [&] {
        kz::PreviewWindow* preview = openPreview();
        if (!preview) {
            QTimer::singleShot(10, whilePreviewing);
            return;
        }
        previewSeen = true;
        record(Previewing);
        viewTakesInput = view->isEnabled();
        frame->commandAction(kz::cmd::kClose)->trigger();
        frame->close();
        preview->action(kz::kCmdClosePreview)->trigger();
    };
    QTimer::singleShot(0, whilePreviewing);
    frame->commandAction(kz::cmd::kPreview)->trigger();
    ASSERT_TRUE(previewSeen);
    EXPECT_FALSE(viewTakesInput);
    // Neither Close nor closing the frame took the report from the run.
    EXPECT_TRUE(doc->reportOpen);
    EXPECT_TRUE(view->isEnabled());
    // After the preview everything is as it was.
    frame->UpdateCommandStates();
    for (int id : everyCommand())
        EXPECT_EQ(frame->commandAction(id)->isEnabled(), seen[id][FieldSelected]) << "after the preview: " << id;

    // The table: which commands act in which state (no report, report
    // open, field selected, previewing).
    struct Group {
        std::array<bool, kStates> acts;
        std::vector<int> ids;
    };
    const Group table[] = {
        // The frame's own: always.
        {{true, true, true, true}, {32016, 32024, 32032}},
        // Without a report too, but not while a run reads it.
        {{true, true, true, false}, {32000, 32001, 30202, 32018, 32020, 32022, 32025}},
        // With a report.
        {{false, true, true, false}, {30000, 30010,
                                      30020, 30028,
                                      30030, 30031,
                                      30040, 30060,
                                      30180, 30204,
                                      30206, 30210,
                                      30212, 30214,
                                      30400, 30410,
                                      30420, 30440,
                                      30450, 30460,
                                      30470, 30512,
                                      30514, 30600,
                                      30610, 30620, 30430,
                                      30630, 30640,
                                      30700, 30710,
                                      30720, 30730,
                                      32808, 32812,
                                      20212,
                                      20213, 20214,
                                      20215, kz::cmd::kRecentFirst}},
        // With a selected field.
        {{false, false, true, false},
         {20202, 20203, 20204, 20205, 20206, 20207, 20209, 20210, 30110, 30120, 30140, 30150, 30160, 30502, 30504,
          30740}},
        // Not here: nothing to undo or paste (no picture on the clipboard),
        // no wrapped field or band line selected, and the commands this
        // program does not offer yet.
        {{false, false, false, false}, {20208, 20211, 30100, 30130, 30510, 30170, 32787, 57639, 57856}},
    };
    std::set<int> listed;
    for (const Group& g : table)
        for (int id : g.ids) {
            listed.insert(id);
            for (int state = 0; state < kStates; ++state)
                EXPECT_EQ(seen[id][state], g.acts[state]) << "command " << id << " in state " << state;
        }
    for (int id : everyCommand()) EXPECT_TRUE(listed.count(id)) << "command " << id << " not in the table";
}

TEST_F(CommandStates, FieldNamesAndDeleteButtonsShowWhatTheyWouldUndo) {
    ASSERT_NO_FATAL_FAILURE(open());
    // The format bar's Field Names is View > Field Names.
    QAction* button = frame->commandAction(kz::cmd::kFieldNamesButton);
    QAction* menu = frame->commandAction(kz::cmd::kFieldNames);
    ASSERT_TRUE(button->isEnabled());
    const bool before = menu->isChecked();
    button->trigger();
    EXPECT_NE(menu->isChecked(), before);
    EXPECT_EQ(button->isChecked(), menu->isChecked());
    menu->trigger();
    EXPECT_EQ(button->isChecked(), before);

    // Delete clears the field and shows checked until its undo.
    ASSERT_NO_FATAL_FAILURE(selectFirstField());
    const auto count = view->session().layout().count();
    QAction* del = frame->commandAction(kz::cmd::kDelete);
    EXPECT_FALSE(del->isChecked());
    del->trigger();
    EXPECT_EQ(view->session().layout().count(), count - 1);
    EXPECT_TRUE(del->isChecked());
    del->trigger();
    EXPECT_EQ(view->session().layout().count(), count);
    EXPECT_FALSE(del->isChecked());
}

TEST_F(CommandStates, TheSizeBoxListsTheSizesTheReportUses) {
    ASSERT_NO_FATAL_FAILURE(open());
    ASSERT_NO_FATAL_FAILURE(selectFirstField());
    kz::FormatBar* bar = frame->formatBar();
    // The field in a scalable face at a size of no usual list.
    int scalable = -1;
    for (int i = 0; i < bar->typefaceBox()->count() && scalable < 0; ++i)
        if (view->selectionFormat().fixedSizes(bar->typefaceBox()->itemText(i).toStdString()).empty()) scalable = i;
    ASSERT_GE(scalable, 0);
    bar->typefaceBox()->activated(scalable);
    ASSERT_TRUE(bar->ApplySizeText("13.5"));
    // Another field in that face: the box offers the size the first uses.
    const int first = view->session().current();
    view->runCommand(kz::design::kKeyTab);
    ASSERT_NE(view->session().current(), first);
    bar->typefaceBox()->activated(scalable);
    ASSERT_TRUE(bar->ApplySizeText("10"));
    EXPECT_GE(bar->sizeBox()->findText(" 13.5"), 0);
    EXPECT_EQ(bar->sizeBox()->currentText(), " 10");
}

}  // namespace
