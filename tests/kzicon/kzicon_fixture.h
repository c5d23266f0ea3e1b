#pragma once
// What the shortcut maker's tests share: private settings, data and run
// folders (KZICON.INI, the applications folder and the viewer's work files
// go there), the program folder of the build, and the message boxes
// recorded and answered by the test hook.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/ui/message_dialog.h"
#include "platform/ui/test_hook.h"
#include "tests/support/test_support.h"

namespace kz::test {

class KziconFixture : public ::testing::Test {
protected:
    TempDir dir;
    ui::TestHook hook;

    void SetUp() override {
        for (const char* sub : {"config", "data", "run"}) std::filesystem::create_directories(dir / sub);
        std::filesystem::permissions(dir / "run", std::filesystem::perms::owner_all);
        setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
        setenv("XDG_DATA_HOME", (dir / "data").c_str(), 1);
        setenv("XDG_RUNTIME_DIR", (dir / "run").c_str(), 1);
        ui::installMessageHandler([] { return nullptr; }, [] { return std::string("kzicon"); });
    }
    static std::filesystem::path bin() { return buildFolder() / "bin"; }
};

}  // namespace kz::test
