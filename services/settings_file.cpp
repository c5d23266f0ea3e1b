/*
 * Reads and writes single keys of one settings file by handing its stored path to the profile
 * layer on each call. The object keeps just that path, so it holds no values between calls.
 */
#include "services/settings_file.h"

#include <charconv>

#include "platform/profile/profile.h"

namespace kz {

std::string SettingsFile::getString(std::string_view section, std::string_view key, std::string_view def,
                                    std::size_t bufferSize) const {
    return profile::getString(path_, section, key, def, bufferSize);
}

std::optional<std::string> SettingsFile::find(std::string_view section, std::string_view key) const {
    // Asking for the key first tells an absent key from one present with an empty value.
    if (!profile::hasKey(path_, section, key)) return std::nullopt;
    return profile::getString(path_, section, key);
}

int SettingsFile::getInt(std::string_view section, std::string_view key, int def) const {
    return profile::getInt(path_, section, key, def);
}

bool SettingsFile::writeString(std::string_view section, std::string_view key, std::string_view value) const {
    return profile::writeString(path_, section, key, value);
}

bool SettingsFile::writeInt(std::string_view section, std::string_view key, int value) const {
    // The longest int, "-2147483648", takes 11 characters, so 16 bytes suffice; to_chars adds no
    // terminator, hence the explicit length.
    char buf[16];
    auto r = std::to_chars(buf, buf + sizeof buf, value);
    return writeString(section, key, std::string_view(buf, static_cast<std::size_t>(r.ptr - buf)));
}

}  // namespace kz
