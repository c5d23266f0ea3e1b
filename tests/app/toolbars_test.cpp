// View > Toolbars in the running designer: the standard toolbar hidden and
// tool tips switched off through the dialog; the setting is written and
// the bars' buttons show no tips.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QHelpEvent>
#include <QListWidget>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <functional>

#include "app/kz_app.h"
#include "app/main_frame.h"
#include "platform/ui/template_dialog.h"
#include "services/settings_file.h"
#include "tests/app/app_fixture.h"
#include "tests/app/dialog_driving.h"

namespace {

using kz::test::whenUp;

TEST(Toolbars, TheStandardBarAndTheTipsGoAndTheSettingIsKept) {
    kz::test::ProgramFolder folder;
    kz::ui::addTemplateFolder((kz::test::sourceFile("resources") / "ui").string());
    // A file that is no report: the designer starts without one.
    kz::test::writeFile(folder.root / "notes.txt", "text");
    {
        kz::CKzApp app({}, folder.binFolder());
        ASSERT_TRUE(app.InitInstance({"/R" + (folder.root / "notes.txt").string()}));
        kz::CMainFrame* frame = app.mainFrame();
        frame->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(frame));
        ASSERT_TRUE(frame->mainToolBar()->isVisible());
        // A button's tool tip reaches it while tips are on, and not after.
        struct Probe : QObject {
            int seen = 0;
            bool eventFilter(QObject*, QEvent* e) override {
                seen += e->type() == QEvent::ToolTip;
                return false;
            }
        } probe;
        auto* button = frame->mainToolBar()->findChild<QToolButton*>();
        ASSERT_NE(button, nullptr);
        button->installEventFilter(&probe);
        auto hover = [button, &probe] {
            const int before = probe.seen;
            QHelpEvent tip(QEvent::ToolTip, QPoint(2, 2), button->mapToGlobal(QPoint(2, 2)));
            QApplication::sendEvent(button, &tip);
            return probe.seen > before;
        };
        EXPECT_TRUE(hover());
        whenUp("DToolBar", [](QDialog* d) {
            auto* tips = qobject_cast<QCheckBox*>(kz::ui::dialogItem(d, 201));
            EXPECT_TRUE(tips->isChecked());
            tips->click();
            QTest::keyClick(d, Qt::Key_Return);
        });
        frame->commandAction(30202)->trigger();
        EXPECT_FALSE(hover());
        const kz::SettingsFile ini(app.libraryManager().settingsFile());
        EXPECT_EQ(ini.getInt("Preferences", "ToolHelp", 1), 0);

        whenUp("DToolBar", [](QDialog* d) {
            QTest::keyClick(qobject_cast<QListWidget*>(kz::ui::dialogItem(d, 200)), Qt::Key_Space);  // Standard off
            QTest::keyClick(d, Qt::Key_Return);
        });
        frame->commandAction(30202)->trigger();
        EXPECT_FALSE(frame->mainToolBar()->isVisible());
        button->removeEventFilter(&probe);
    }
    // The next designer starts with the bar as it was left.
    kz::CKzApp next({}, folder.binFolder());
    ASSERT_TRUE(next.InitInstance({"/R" + (folder.root / "notes.txt").string()}));
    EXPECT_FALSE(next.mainFrame()->mainToolBar()->isVisibleTo(next.mainFrame()));
}

}  // namespace
