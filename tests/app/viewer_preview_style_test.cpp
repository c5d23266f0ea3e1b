// The viewer's preview window takes the run's window style: its control
// menu, maximise and minimise boxes can be taken away, and a fixed border
// keeps the size the run gives it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "app/kz_app.h"
#include "tests/app/app_fixture.h"

namespace kz {
namespace {

// Plain copies of the window's properties, so the checks can read them after the preview has
// closed.
struct Shown {
    Qt::WindowFlags flags;
    QSize minimum, maximum, size;
};

// Waits for the preview to show, notes its style and closes it.
void noteAndCloseThePreview(std::optional<Shown>& seen) {
    // Each shot looks once, 10 ms after it is armed, and needs a running event loop to fire. The
    // optional is held by reference, so it must outlive the polling.
    QTimer::singleShot(10, [&seen] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w->objectName() != "Preview" || !w->isVisible()) continue;
            seen = Shown{w->windowFlags(), w->minimumSize(), w->maximumSize(), w->size()};
            w->close();
            return;
        }
        // No visible preview yet, so another shot is armed; there is no limit on the tries.
        noteAndCloseThePreview(seen);
    });
}

TEST(ViewerPreviewStyle, TheRunsWindowKeysShapeThePreview) {
    test::ProgramFolder folder;
    ::setenv("HOME", folder.root.path().c_str(), 1);
    std::filesystem::path report;
    ASSERT_NO_FATAL_FAILURE(test::makeSampleOrdersReport(folder.root.path(), report));
    const std::string placed = "RI_WLEFT=20\nRI_WTOP=20\nRI_WWIDTH=640\nRI_WHEIGHT=480\n";
    // The keys of one run and the style they should give: the third case loses only its maximise
    // box, and border 2 leaves it resizable where border 1 fixes it.
    struct Case {
        std::string keys;
        bool control, maximize, minimize, fixed;
    } cases[] = {
        {placed, true, true, true, false},
        {placed + "RI_WCTRL=N\nRI_WMAX=N\nRI_WMIN=N\nRI_WBORDER=1\n", false, false, false, true},
        {placed + "RI_WMAX=N\nRI_WBORDER=2\n", true, false, true, false},
    };
    for (const Case& c : cases) {
        const auto keys = folder.root / "keys.txt";
        test::writeFile(keys, "RI_REPORT=" + report.string() + "\nRI_PRINTER=D\n" + c.keys);
        const auto here = std::filesystem::current_path();
        std::filesystem::current_path(folder.root.path());
        std::optional<Shown> seen;
        // Armed before the run, since the window can only be examined while RunViewer has it open.
        noteAndCloseThePreview(seen);
        CKzApp viewer({Edition::Xbase, Role::Viewer}, folder.binFolder());
        ASSERT_TRUE(viewer.InitInstance({keys.string()}));
        viewer.RunViewer();
        std::filesystem::current_path(here);
        // Empty when the run ended with no preview noted; stopping here protects the dereferences
        // below.
        ASSERT_TRUE(seen) << c.keys;
        EXPECT_EQ(seen->flags.testFlag(Qt::WindowSystemMenuHint), c.control) << c.keys;
        EXPECT_EQ(seen->flags.testFlag(Qt::WindowCloseButtonHint), c.control) << c.keys;
        EXPECT_EQ(seen->flags.testFlag(Qt::WindowMaximizeButtonHint), c.maximize) << c.keys;
        EXPECT_EQ(seen->flags.testFlag(Qt::WindowMinimizeButtonHint), c.minimize) << c.keys;
        // Qt holds a window at one size when its minimum and maximum are equal.
        EXPECT_EQ(seen->minimum == seen->maximum, c.fixed) << c.keys;
        // Only a fixed window must match RI_WWIDTH and RI_WHEIGHT exactly, 640 by 480.
        if (c.fixed) {
            EXPECT_EQ(seen->size, QSize(640, 480)) << c.keys;
        }
    }
}

}  // namespace
}  // namespace kz
