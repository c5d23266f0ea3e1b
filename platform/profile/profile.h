#pragma once
// Settings files with the rules of Windows profile strings: [section] lines
// and key=value lines; section and key names compared without regard to
// case; the first matching section and key win; values trimmed of blanks
// and of one pair of enclosing quotes. Text is ANSI bytes.
//
// A file name without a folder ("kzd.ini") lives in the profile folder.
// Parsed files are kept and read again only when the file changes.
#include <cstddef>
#include <filesystem>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kz::profile {

inline constexpr std::size_t kNoLimit = std::numeric_limits<std::size_t>::max();

// The user's settings folder: $XDG_CONFIG_HOME/kzreport or
// ~/.config/kzreport (made when missing).
std::filesystem::path profileFolder();
// Where a settings file named by the system is: a bare name in the profile
// folder, else the stored name mapped to a Linux path.
std::filesystem::path profilePath(std::string_view file);
// The profile file that stands in for WIN.INI.
std::filesystem::path winIniPath();

// The value of a key, else the default with its trailing blanks cut. A
// buffer of bufSize characters takes at most bufSize - 1 of them (0 gives
// an empty text).
std::string getString(std::string_view file, std::string_view section, std::string_view key,
                      std::string_view defaultValue = {}, std::size_t bufSize = kNoLimit);
// Whether the key is present in the section.
bool hasKey(std::string_view file, std::string_view section, std::string_view key);

// The number of a key: blanks skipped, an optional sign, then the leading
// digits (a 0x prefix reads hexadecimal); a value without digits gives 0, a
// missing or empty key the default.
int getInt(std::string_view file, std::string_view section, std::string_view key, int defaultValue);

// Writes a key, keeping every other line of the file; a new key goes after
// the section's last key, a new section at the end. No value deletes the
// key. The file is replaced through a temporary file; false when it could
// not be written.
bool writeString(std::string_view file, std::string_view section, std::string_view key,
                 std::optional<std::string_view> value);
bool deleteKey(std::string_view file, std::string_view section, std::string_view key);
// Removes the section with all its lines.
bool deleteSection(std::string_view file, std::string_view section);

// The keys of a section in file order (each name once), the sections of the
// file, and the key=value lines of a section as they stand.
std::vector<std::string> keysOf(std::string_view file, std::string_view section);
std::vector<std::string> sectionsOf(std::string_view file);
std::vector<std::pair<std::string, std::string>> sectionEntries(std::string_view file, std::string_view section);

// The buffer form of the Windows call: with a key, the value as above; with
// no key, the section's key names; with no section, the section names; the
// lists are each name followed by a NUL and a closing NUL. Cut to the
// buffer (a list keeps its closing NULs). Answers the characters copied
// (without the closing NUL).
std::size_t getStringBuffer(std::string_view file, const char* section, const char* key, const char* defaultValue,
                            char* buffer, std::size_t bufSize);

// The same on WIN.INI.
std::string getProfileString(std::string_view section, std::string_view key, std::string_view defaultValue = {},
                             std::size_t bufSize = kNoLimit);
int getProfileInt(std::string_view section, std::string_view key, int defaultValue);
bool writeProfileString(std::string_view section, std::string_view key, std::optional<std::string_view> value);

// The same calls on a file given by its Linux path.
std::string getStringAt(const std::filesystem::path& path, std::string_view section, std::string_view key,
                        std::string_view defaultValue = {}, std::size_t bufSize = kNoLimit);
int getIntAt(const std::filesystem::path& path, std::string_view section, std::string_view key, int defaultValue);
bool writeStringAt(const std::filesystem::path& path, std::string_view section, std::string_view key,
                   std::optional<std::string_view> value);
bool deleteKeyAt(const std::filesystem::path& path, std::string_view section, std::string_view key);
bool deleteSectionAt(const std::filesystem::path& path, std::string_view section);
std::vector<std::string> keysAt(const std::filesystem::path& path, std::string_view section);
std::vector<std::string> sectionsAt(const std::filesystem::path& path);
std::vector<std::pair<std::string, std::string>> sectionEntriesAt(const std::filesystem::path& path,
                                                                  std::string_view section);

// Forgets the parsed files (after another program changed one within the
// clock's resolution).
void clearCache();

}  // namespace kz::profile
