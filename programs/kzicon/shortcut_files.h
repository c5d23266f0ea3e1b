#pragma once
// What "&Create Shortcut" writes: the viewer's text control file and a
// desktop entry in the user's applications folder (one folder per program
// group) whose Exec line starts the viewer on that file. Plain functions
// of the shortcut maker's values.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kz::kzicon {

struct ShortcutValues;

// The text without the blanks at either end (the window's Trim).
std::string trimBlanks(std::string_view text);

// The viewer in the program directory.
std::string viewerPathOf(const ShortcutValues& v);
// The control file: as typed when it names a folder, else in the program
// directory.
std::string controlPathOf(const ShortcutValues& v);
// The control file's lines (eight in the SQL edition, nine in the Xbase).
std::vector<std::string> controlFileLines(const ShortcutValues& v);
// Whether a text holds a line break, a tab or another control character:
// such a text in a control-file value would add lines (keys) of its own,
// and no desktop entry may hold one.
bool holdsControlCharacter(std::string_view text);
// The first 8 characters of the group.
std::string groupFileOf(std::string_view group);

// An argument of an Exec line, quoted by the desktop-entry rules when it
// holds a reserved character, and written as a string value (backslashes
// doubled, a percent sign doubled).
std::string execArgument(std::string_view arg);
std::string execLine(const std::vector<std::string>& args);

// The user's applications folder ($XDG_DATA_HOME/applications, or
// ~/.local/share/applications).
std::filesystem::path applicationsFolder();
// A name fit for a file: letters, digits, '-', '_' and '.' kept, anything
// else '_'; never empty, never "." or "..".
std::string fileNameOf(std::string_view name);

struct DesktopEntry {
    std::string name;     // the item's name (Windows-1252)
    std::string comment;  // (Windows-1252)
    std::vector<std::string> exec;  // (Windows-1252)
};
std::string desktopEntryText(const DesktopEntry& entry);
// Writes the entry as <folder>/<group>/<item>.desktop through a temporary
// file renamed over it: its path, nothing with the reason.
std::optional<std::filesystem::path> writeDesktopEntry(const std::filesystem::path& folder, std::string_view group,
                                                       const DesktopEntry& entry, std::string* error = nullptr);

}  // namespace kz::kzicon
