#pragma once
// The launcher's small text and path services: texts to and from the
// run-time API libraries' fixed buffers, path pieces, the shortened paths
// its boxes show and the instructions' line breaks.
#include <string>
#include <string_view>

namespace kz::launcher {

std::string trimText(std::string_view text);
// The text on one line: every line break or other control character a
// blank, as a row of the report list shows it.
std::string oneLine(std::string_view text);
// A value as the set's log writes it: every control character as "%"
// and two hexadecimal digits (as the set file escapes a line break), so
// that a value can never start a log line of its own.
std::string logValue(std::string_view text);

// An n-byte buffer: the text trimmed of blanks at both ends, cut to n-1
// bytes and padded with NULs to n, so that it always ends in a NUL.
std::string PadToBuffer(std::string_view text, std::size_t n);
// The text up to its first NUL; a text without NUL comes back trimmed.
std::string TrimAtNull(std::string_view text);

struct PathParts {
    std::string folder;     // before the last '/' or '\'
    std::string baseName;   // the name before its last point
    std::string extension;  // after the last point, trimmed
};
// Folder, base name and extension. The base name ends at the name's last
// point, so that "Daily.old.set" and "Daily.set" stay apart.
PathParts SplitPath(std::string_view path);
std::string FolderPart(std::string_view path);
// The path itself when it holds no folder, else base name "." extension.
std::string FileNamePart(std::string_view path);
// Folder and name with exactly one '/' between them.
std::string JoinPath(std::string_view folder, std::string_view name);
// The trimmed path when it has at most n characters; else its first three
// characters, "..." and the longest tail from a separator that keeps the
// whole under n characters.
std::string ShortenPath(std::string_view path, std::size_t n);
std::string AddQuotes(std::string_view text);
// Replaces every find by replacement, going on after each replacement.
std::string ConvertCR(std::string_view text, std::string_view find, std::string_view replacement);

// The set's log: its folder, its base name and ".log".
std::string LogFileName(std::string_view setFileFullPath);

// A path as the file system spells it (UTF-8), as the launcher's texts
// hold names (ANSI): for its messages, its menu and its log.
std::string shownName(std::string_view fileSystemPath);

}  // namespace kz::launcher
