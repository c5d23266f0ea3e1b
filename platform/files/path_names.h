#pragma once
// Names of files as the system stores them: Windows-style paths in 8-bit
// ANSI text (C:\DATA\CUSTOMER.DBF, \\server\share\x.dbf), or the Linux
// paths the file dialogs give. Both separators are taken everywhere.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace kz::files {

inline bool isSeparator(char c) { return c == '\\' || c == '/'; }

// Starts with two separators (\\server\share).
bool isUncPath(std::string_view path);
// A letter and a colon in front (C:...).
bool hasDrive(std::string_view path);

// The parts of a path: directory with its final separator, the file name,
// and the extension after the file name's last dot (without the dot).
std::string_view directoryPart(std::string_view path);
std::string_view fileNamePart(std::string_view path);
std::string_view extensionPart(std::string_view path);
// The path with its extension (from the file name's last dot) replaced;
// ext without a dot, an empty ext removes the extension.
std::string replaceExtension(std::string_view path, std::string_view ext);
// directory + separator (when missing) + name. The separator is the one the
// directory already uses; '\' for a Windows-style directory.
std::string joinPath(std::string_view directory, std::string_view name);

// Where Windows share names (\\server\share\...) are found on this machine:
// <root>/server/share/...; "/net" unless set.
void setUncRoot(std::filesystem::path root);
const std::filesystem::path& uncRoot();

// The Linux path of a stored name: the drive letter and colon go, '\'
// becomes '/', a share name goes under uncRoot(), and the ANSI text becomes
// UTF-8. The file need not exist.
std::filesystem::path toNativePath(std::string_view ansiPath);
// A Linux path back as ANSI text (for storing and showing).
std::string fromNativePath(const std::filesystem::path& path);
// The whole path of a name: a relative one is taken in the current folder
// (where the program opened it), so that it still names the same file when
// read by a program started elsewhere. A rooted, drive or share name, and
// a special one (first byte 0xFF), come back unchanged.
std::string fullPath(std::string_view ansiPath);

// The existing file or folder a stored name means: the mapped path when it
// exists, otherwise each component matched without regard to case in its
// folder (C:\DATA\CUSTOMER.DBF finds /data/customer.dbf). Nothing when no
// such file exists.
std::optional<std::filesystem::path> findExisting(std::string_view ansiPath);
// The name in a folder (a Linux path) that equals the name but for case,
// the first in name order when several do; nothing when none does or the
// folder cannot be listed. One listing of the folder, nothing more: for a
// caller that knows the folder and has not found the name as given.
std::optional<std::string> findInFolder(const std::filesystem::path& folder, std::string_view utf8Name);
// findExisting when it finds the file, else the folder matched without
// regard to case with the file name as given (for files about to be made).
std::filesystem::path resolvePath(std::string_view ansiPath);

}  // namespace kz::files
