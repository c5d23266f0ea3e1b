#pragma once
// The designer's recent-file list: the last six report files opened or
// saved, newest first, kept in section "Recent File List" (File1 to File6)
// of the program's profile and shown at the end of the File menu. Plain C++.
#include <string>
#include <string_view>
#include <vector>

namespace kz {

class RecentFileList {
public:
    static constexpr int kSize = 6;
    static constexpr std::size_t kDisplayLength = 40;

    // sqlEdition: which report files the list takes (those of the edition).
    explicit RecentFileList(bool sqlEdition) : sql_(sqlEdition) {}

    // Puts a report file (its ANSI name) first, made absolute; a file
    // already listed moves up, the oldest drops off a full list. Other files
    // are ignored.
    void Add(const std::string& path);
    // Drops entry index (a file that could not be opened).
    void Remove(int index);
    const std::vector<std::string>& entries() const { return entries_; }

    // The menu text of entry index: "&1 " and the display name, its
    // ampersands doubled so that the menu shows them.
    std::string MenuText(int index, const std::string& currentFolder) const;
    // The entry's name as the menu shows it: the file name alone when it is
    // in the current folder, else the path shortened to 40 characters.
    std::string DisplayName(int index, const std::string& currentFolder) const;

    void Load(const std::string& profile);
    void Save(const std::string& profile) const;

private:
    bool sql_;
    std::vector<std::string> entries_;
};

// Whether the path names a report file of the edition: ".KZD", ".QV5" or
// ".QV1" (SQL: ".KQD", ".QV6", ".QV3") in any case after its first
// character.
bool isReportFileName(std::string_view path, bool sqlEdition);

// Shortens a path to at most maxLength characters: the first folder,
// "/...", and as many of the last folders as fit before the file name; a
// name alone longer than that keeps its first maxLength - 3 characters and
// "...".
std::string abbreviatePath(const std::string& path, std::size_t maxLength);

}  // namespace kz
