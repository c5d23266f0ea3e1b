#pragma once
// The registry keys the system keeps (App Paths of the programs, the
// document types), stored in a settings file of the user's profile folder.
// Key paths are written as on Windows,
// HKEY_CURRENT_USER\Software\Microsoft\Windows\CurrentVersion\App Paths\kzd.exe,
// and compared without regard to case; every root key is kept in the one
// file of the user. Values are named; the empty name is the key's default
// value. Text is ANSI bytes.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kz::registry {

class Store {
public:
    // The user's store (registry.ini in the profile folder).
    Store();
    explicit Store(std::filesystem::path file);

    std::optional<std::string> getString(std::string_view key, std::string_view name) const;
    std::optional<std::uint32_t> getDword(std::string_view key, std::string_view name) const;
    bool setString(std::string_view key, std::string_view name, std::string_view value);
    bool setDword(std::string_view key, std::string_view name, std::uint32_t value);
    bool deleteValue(std::string_view key, std::string_view name);
    // Removes the key with its values and all keys below it.
    bool deleteKey(std::string_view key);

    bool keyExists(std::string_view key) const;
    // The names of the keys directly below a key, and of its values.
    std::vector<std::string> subKeys(std::string_view key) const;
    std::vector<std::string> valueNames(std::string_view key) const;

    const std::filesystem::path& file() const { return file_; }

private:
    std::optional<std::string> storedValue(std::string_view key, std::string_view name) const;

    std::filesystem::path file_;
};

// The key path in its stored form: separators single, none at the ends.
std::string normalizeKey(std::string_view key);

}  // namespace kz::registry
