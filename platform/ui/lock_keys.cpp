/*
 * Goes through the indicator folder once and joins the lights of all keyboards into one state for
 * each key.
 */
#include "platform/ui/lock_keys.h"

#include <fstream>
#include <string>
#include <system_error>

namespace kz::ui {

namespace {

bool lit(const std::filesystem::path& light) {
    std::ifstream in(light / "brightness");
    int value = 0;
    // A file that cannot be opened or holds no number counts as unlit.
    return in >> value && value > 0;
}

bool endsWith(const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace

std::optional<LockKeys> lockKeyStates(const std::filesystem::path& leds) {
    std::error_code ec;
    // With ec, a folder that cannot be opened gives no answer instead of an exception.
    std::filesystem::directory_iterator it(leds, ec);
    if (ec) return std::nullopt;
    LockKeys keys;
    bool seen = false;
    for (const auto& entry : it) {
        const std::string name = entry.path().filename().string();
        if (endsWith(name, "::capslock")) {
            // Set for an unlit key too, which keeps "off" apart from "not known".
            seen = true;
            keys.caps = keys.caps || lit(entry.path());
        } else if (endsWith(name, "::numlock")) {
            seen = true;
            keys.num = keys.num || lit(entry.path());
        }
    }
    if (!seen) return std::nullopt;
    return keys;
}

}  // namespace kz::ui
