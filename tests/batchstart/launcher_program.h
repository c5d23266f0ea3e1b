#pragma once
// The launcher as the program puts it together over the real run-time
// libraries, its window shown, for the tests that work it as a user does.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QTest>
#include <filesystem>

#include "batch/item_dialogs.h"
#include "batch/launcher_window.h"
#include "launcher/launcher_session.h"
#include "runapi/binding/runtime_library.h"

namespace kz::batchstart::test {

struct LauncherProgram {
    runapi::RuntimeLibrary xbase{true}, sql{false};
    launcher::ItemRunner runner{xbase, sql};
    launcher::LauncherSettings settings;
    launcher::LauncherSession session{runner, settings};
    batch::LauncherWindow window{session};

    // Reports and data in dir; with itemDialogs, every item dialog wired.
    LauncherProgram(const std::filesystem::path& dir, bool itemDialogs) {
        settings.LibraryPath = dir.string();
        if (itemDialogs) {
            settings.DataPath = dir.string();
            batch::installItemDialogs(window, session);
        }
        session.startLibraries(xbase.initRuntimeInstance() != 0, sql.initRuntimeInstance() != 0);
        window.show();
    }
    void trigger(const char* action) {
        QAction* a = window.findChild<QAction*>(action);
        ASSERT_NE(a, nullptr) << action;
        ASSERT_TRUE(a->isEnabled()) << action;
        a->trigger();
    }
    // Presses a Runtime Settings box with the mouse; the box it pressed.
    QCheckBox* press(const char* box) {
        auto* b = window.findChild<QCheckBox*>(box);
        EXPECT_NE(b, nullptr) << box;
        if (b) QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(8, b->height() / 2));
        return b;
    }
};

}  // namespace kz::batchstart::test
