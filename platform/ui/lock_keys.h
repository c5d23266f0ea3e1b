#pragma once
// Whether Caps Lock and Num Lock are on, for the status bar's indicators.
// Qt does not tell the toggle state of these keys; the kernel shows it as
// the keyboards' indicator lights under /sys/class/leds ("input3::capslock"
// and the like, "brightness" 1 when lit).
#include <filesystem>
#include <optional>

namespace kz::ui {

struct LockKeys {
    bool caps = false;
    bool num = false;
};

// The lock keys' states from the indicator folder: a key is on when any
// keyboard lights it. Nothing when no keyboard shows its indicators there.
std::optional<LockKeys> lockKeyStates(const std::filesystem::path& leds = "/sys/class/leds");

}  // namespace kz::ui
