// The launcher as it starts: the recent sets of the stored settings in the
// File menu, the main window on the screen with its read-only boxes grey,
// and the command lines it refuses or cannot run, through the program.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <QAction>
#include <QCheckBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QScreen>
#include <cstdlib>

#include "batch/launcher_window.h"
#include "launcher/launcher_session.h"
#include "launcher/set_file.h"
#include "platform/profile/registry.h"
#include "runapi/binding/runtime_library.h"
#include "tests/launcher/message_recorder.h"
#include "tests/support/sample_report.h"
#include "tests/support/test_support.h"

namespace kz::batchstart {
namespace {

using kz::test::readFile;

// The program's start over settings read from a store.
struct Started {
    runapi::RuntimeLibrary xbase{true}, sql{false};
    launcher::ItemRunner runner{xbase, sql};
    launcher::LauncherSettings settings;
    launcher::LauncherSession session{runner, settings};
    batch::LauncherWindow window{session};

    // The settings are filled in before the session and window are built, since members start in
    // the order they are declared, so both begin with the stored values.
    explicit Started(const registry::Store& store) : settings(launcher::readLauncherSettings(store)) {
        session.startLibraries(xbase.initRuntimeInstance() != 0, sql.initRuntimeInstance() != 0);
        window.show();
    }
    // Runs before any member is destroyed, so the session ends while its window and libraries
    // still exist, also when a failed assertion leaves the test early.
    ~Started() { session.end(); }
    std::vector<std::string> recentEntries() {
        std::vector<std::string> out;
        // Entries are known by the start of their object names, and hidden ones are passed over,
        // so the result is what a user would see in the menu.
        for (QAction* a : window.findChild<QMenu*>("mnuFile")->actions())
            if (a->objectName().startsWith("mnuRecent") && a->isVisible()) out.push_back(a->text().toStdString());
        return out;
    }
};

TEST(LauncherStartUp, TheFileMenuListsExactlyTheStoredRecentSets) {
    kz::test::TempDir dir;
    kz::test::useOwnUserFolders(dir.path());
    registry::Store store(dir / "registry.ini");
    launcher::LauncherSettings s;
    s.RecentSets = {"/sets/a.set", "/sets/b.set", "/sets/c.set"};
    ASSERT_TRUE(launcher::writeLauncherSettings(store, s));
    {
        // The inner block closes this launcher before the store is written again and a second one
        // reads it.
        Started l(store);
        EXPECT_EQ(l.recentEntries(), (std::vector<std::string>{"&1 /sets/a.set", "&2 /sets/b.set", "&3 /sets/c.set"}));
    }
    // A set named with accents is listed as the file system spells it.
    s.RecentSets = {"/sets/c.set", "/sets/Z\u00FCrich/\u00DCn\u00EFc\u00F6d\u00E9.set"};
    // Two sets now replace three, so the exact comparison below also shows that no third entry
    // lingers from the first list.
    ASSERT_TRUE(launcher::writeLauncherSettings(store, s));
    Started l(store);
    EXPECT_EQ(l.recentEntries(),
              (std::vector<std::string>{"&1 /sets/c.set", "&2 /sets/Z\u00FCrich/\u00DCn\u00EFc\u00F6d\u00E9.set"}));
}

TEST(LauncherStartUp, TheMainWindowOpensOnTheScreenWithItsBoxesAsTheyShouldLook) {
    kz::test::TempDir dir;
    kz::test::useOwnUserFolders(dir.path());
    registry::Store store(dir / "registry.ini");
    // Nothing has been written to this store, so the window opens on the settings read from an
    // empty one.
    Started l(store);
    const QRect area = l.window.screen()->availableGeometry();
    // The frame counts as well as the contents, and the available area leaves out space the
    // desktop keeps for panels.
    EXPECT_TRUE(area.contains(l.window.frameGeometry())) << area.height() << " " << l.window.frameGeometry().bottom();
    for (const char* name : {"txtRI_REPORT", "txtRI_LIBRARY"}) {
        auto* box = l.window.findChild<QLineEdit*>(name);
        ASSERT_NE(box, nullptr) << name;
        // A box looks grey when its own background has the colour of the window around it.
        EXPECT_EQ(box->palette().color(QPalette::Base), box->palette().color(QPalette::Window)) << name;
    }
    // No item is loaded yet, and the tip must then speak of the scope and not of a data source.
    const QString tip = l.window.findChild<QCheckBox*>("chkScope")->toolTip();
    EXPECT_TRUE(tip.contains("scope", Qt::CaseInsensitive)) << tip.toStdString();
    EXPECT_FALSE(tip.contains("data source", Qt::CaseInsensitive)) << tip.toStdString();
}

TEST(LauncherStartUp, AHugeDescriptionIsCutAndEveryRowIsOneLine) {
    kz::test::TempDir dir;
    kz::test::useOwnUserFolders(dir.path());
    launcher::test::MessageRecorder messages;
    launcher::ReportSet set;
    launcher::ReportItem item;
    item.ReportType = launcher::kTypeXbase;
    // No such report is ever made; the set must open all the same.
    item.RI_REPORT = (dir / "none.kzd").string();
    item.Description = "Two\r\nlines";
    set.Items = {item, item};
    // 10 << 20 is 10,485,760 characters, far over the 40 that are kept.
    set.Items[1].Description = "Long\r\n" + std::string(10 << 20, 'x');
    const std::string path = (dir / "Big.set").string();
    ASSERT_TRUE(launcher::saveSetFile(set, path));
    registry::Store store(dir / "registry.ini");
    Started l(store);
    ASSERT_TRUE(l.session.OpenReportSet(path));
    EXPECT_TRUE(messages.saw("Description cut to 40 characters"));
    auto* list = l.window.findChild<QListWidget*>("lstReports");
    ASSERT_EQ(list->count(), 2);
    // The carriage return and the line feed each become one blank, hence the two between the
    // words.
    EXPECT_EQ(list->item(0)->text(), "Two  lines");
    EXPECT_EQ(list->item(1)->text().size(), 40);
    EXPECT_FALSE(list->item(1)->text().contains('\n'));
    // The description held in the set is cut too, not only the text of its row.
    EXPECT_EQ(l.session.set.Items[1].Description.size(), 40u);
}

TEST(LauncherStartUp, ACommandLineTheProgramCannotTakeGetsTheUsageLineAndNoWindow) {
    kz::test::TempDir dir;
    kz::test::useOwnUserFolders(dir.path());
    const std::string bin = (kz::test::buildFolder() / "bin" / "batchstart").string();
    const std::string err = (dir / "err.txt").string();
    const std::string empty = (dir / "Empty.set").string();
    ASSERT_TRUE(launcher::saveSetFile(launcher::ReportSet{}, empty));
    // No display at all: a program that opened its window would fail.
    const auto run = [&](const std::string& args) {
        const int status = std::system(("env -u DISPLAY QT_QPA_PLATFORM=none HOME='" + dir.path().string() + "' '" +
                                        bin + "' " + args + " 2> '" + err + "'")
                                           .c_str());
        // A program stopped by a signal gives -1, which matches none of the statuses expected
        // below.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };
    // The arguments go to the shell as written, so "a.set b.set" arrives as two, while the quotes
    // round /? keep the shell from matching it against file names. The last case names a set that
    // exists, leaving /NOW as the only thing to refuse.
    for (const std::string& args :
         std::vector<std::string>{"--help", "-h", "'/?'", "a.set b.set", "a.set /RUN more", "'" + empty + "' /NOW"}) {
        EXPECT_EQ(run(args), 2) << args;
        // Each run starts err.txt afresh, so the whole file can be compared.
        EXPECT_EQ(readFile(err), "usage: batchstart [set-file [/RUN]]\n") << args;
    }
    // A set with no items says so before its failure.
    EXPECT_EQ(run("'" + empty + "' /RUN"), 1);
    EXPECT_NE(readFile(err).find(empty + ": No reports to run"), std::string::npos) << readFile(err);
}

}  // namespace
}  // namespace kz::batchstart
