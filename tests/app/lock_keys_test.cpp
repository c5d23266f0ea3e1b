// The Caps Lock and Num Lock indicators read from the keyboards' lights.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/ui/lock_keys.h"
#include "tests/app/app_fixture.h"

namespace {

TEST(LockKeys, TheKeyboardsLightsGiveTheStates) {
    kz::test::TempDir leds;
    auto light = [&](const std::string& name, const char* brightness) {
        std::filesystem::create_directories(leds / name);
        kz::test::writeFile(leds / name / "brightness", brightness);
    };
    // No folder, or no keyboard light in it: unknown.
    EXPECT_FALSE(kz::ui::lockKeyStates(leds / "missing").has_value());
    light("phy0-led", "1\n");
    EXPECT_FALSE(kz::ui::lockKeyStates(leds.path()).has_value());
    // One keyboard with Caps Lock lit.
    light("input3::capslock", "1\n");
    light("input3::numlock", "0\n");
    auto keys = kz::ui::lockKeyStates(leds.path());
    ASSERT_TRUE(keys.has_value());
    EXPECT_TRUE(keys->caps);
    EXPECT_FALSE(keys->num);
    // A second keyboard lights Num Lock: on for the program.
    light("input7::numlock", "1\n");
    light("input7::capslock", "0\n");
    keys = kz::ui::lockKeyStates(leds.path());
    ASSERT_TRUE(keys.has_value());
    EXPECT_TRUE(keys->caps);
    EXPECT_TRUE(keys->num);
}

}  // namespace
