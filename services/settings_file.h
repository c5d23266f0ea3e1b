#pragma once
// One settings file of the profile form (kzd.ini, kqd.ini, the program's own
// profile), read and written key by key through the profile layer. Integers
// are decimal, written with "%d".
#include <optional>
#include <string>
#include <string_view>

namespace kz {

class SettingsFile {
public:
    SettingsFile() = default;
    explicit SettingsFile(std::string path) : path_(std::move(path)) {}

    const std::string& path() const { return path_; }
    bool valid() const { return !path_.empty(); }

    // The value cut to bufferSize - 1 characters; the default when absent.
    std::string getString(std::string_view section, std::string_view key, std::string_view def,
                          std::size_t bufferSize = 260) const;
    // Nothing when the key is absent.
    std::optional<std::string> find(std::string_view section, std::string_view key) const;
    int getInt(std::string_view section, std::string_view key, int def) const;
    bool writeString(std::string_view section, std::string_view key, std::string_view value) const;
    bool writeInt(std::string_view section, std::string_view key, int value) const;

private:
    std::string path_;
};

}  // namespace kz
